import type { LogLine } from "../api/types";

export interface LogEntry extends LogLine {
  id: number;
}

/** The part of one chunk that a list holds: lines[from] up to lines[to - 1]. */
export interface LogChunk {
  lines: readonly LogEntry[];
  from: number;
  to: number;
}

// Small enough that the rows drawn at the end of a flooded log take little of a frame to lay out.
export const logChunkSize = 32;

/**
 * An unchanging list of the newest log lines, at most `capacity`, oldest first. The lines sit in
 * chunks of logChunkSize that lists share: appending writes the line into the newest chunk and
 * dropping the oldest moves the first chunk's start, so no line is copied, and a chunk's part that
 * one list holds never changes.
 */
export class LogLines {
  readonly capacity: number;
  readonly length: number;
  readonly #chunks: readonly LogEntry[][];
  readonly #from: number; // lines of the first chunk that are no longer held
  readonly #to: number; // lines of the last chunk that are held

  constructor(capacity: number, chunks: readonly LogEntry[][] = [], from = 0, to = 0, length = 0) {
    this.capacity = capacity;
    this.#chunks = chunks;
    this.#from = from;
    this.#to = to;
    this.length = length;
  }

  /** This list with `entries` after its newest line, oldest first, keeping the newest `capacity`. */
  withAll(entries: readonly LogEntry[]): LogLines {
    if (entries.length === 0) return this;
    // Lines that a full list would drop again at once never go into a chunk.
    const fresh = entries.length >= this.capacity;
    const kept = fresh ? entries.slice(entries.length - this.capacity) : entries;
    const chunks = fresh ? [] : [...this.#chunks];
    let from = fresh ? 0 : this.#from;
    let to = fresh ? logChunkSize : this.#to;
    let length = fresh ? 0 : this.length;
    let last = chunks.at(-1);
    if (last !== undefined && to < logChunkSize && last.length !== to) {
      // A newer list has written on in this chunk since: this one goes on in a copy of its part.
      last = last.slice(0, to);
      chunks[chunks.length - 1] = last;
    }
    for (const entry of kept) {
      if (last === undefined || to === logChunkSize) {
        last = [];
        chunks.push(last);
        to = 0;
      }
      last.push(entry);
      to += 1;
    }
    length += kept.length;
    if (length > this.capacity) {
      from += length - this.capacity;
      length = this.capacity;
    }
    // The newest chunk always holds the new lines, so the chunks dropped to their end are older ones.
    const dropped = Math.floor(from / logChunkSize);
    return new LogLines(this.capacity, dropped > 0 ? chunks.slice(dropped) : chunks, from - dropped * logChunkSize, to,
      length);
  }

  /** The entry at `index` (a negative one counts back from the newest), as Array.prototype.at. */
  at(index: number): LogEntry | undefined {
    const position = index < 0 ? this.length + index : index;
    if (!Number.isInteger(position) || position < 0 || position >= this.length) return undefined;
    const offset = this.#from + position;
    return this.#chunks[Math.floor(offset / logChunkSize)]![offset % logChunkSize];
  }

  chunks(): LogChunk[] {
    const last = this.#chunks.length - 1;
    return this.#chunks.map((lines, i) => ({
      lines,
      from: i === 0 ? this.#from : 0,
      to: i === last ? this.#to : lines.length,
    }));
  }

  toArray(): LogEntry[] {
    return this.chunks().flatMap(({ lines, from, to }) => lines.slice(from, to));
  }
}
