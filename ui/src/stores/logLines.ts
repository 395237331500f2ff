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

export const logChunkSize = 128;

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

  /** This list with `entry` after its newest line and, when it is full, without its oldest. */
  with(entry: LogEntry): LogLines {
    let chunks = this.#chunks;
    let to = this.#to;
    const last = chunks.at(-1);
    if (last !== undefined && to < logChunkSize) {
      if (last.length === to) {
        last.push(entry);
      } else {
        // A newer list has written on in this chunk since: this one goes on in a copy of its part.
        chunks = [...chunks.slice(0, -1), [...last.slice(0, to), entry]];
      }
      to += 1;
    } else {
      chunks = [...chunks, [entry]];
      to = 1;
    }
    if (this.length < this.capacity) return new LogLines(this.capacity, chunks, this.#from, to, this.length + 1);
    let from = this.#from + 1;
    // The newest chunk always holds the new line, so a first chunk dropped to its end is another one.
    if (from === logChunkSize) {
      chunks = chunks.slice(1);
      from = 0;
    }
    return new LogLines(this.capacity, chunks, from, to, this.length);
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
