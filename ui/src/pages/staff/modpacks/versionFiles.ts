import type { NewFile } from "../../../api/types";

const sha256 = /^[0-9a-fA-F]{64}$/;

/** The files of a version, one "path sha256 size url" a line, or the number of the first line that is not. */
export function parseVersionFiles(text: string): NewFile[] | number {
  const files: NewFile[] = [];
  const lines = text.split("\n");
  for (let index = 0; index < lines.length; index++) {
    const line = lines[index]!.trim();
    if (line === "") continue;
    const fields = line.split(/\s+/);
    const size = Number(fields[2]);
    // A size past the exact integers would be sent rounded, so it counts as a bad line too.
    if (fields.length !== 4 || !sha256.test(fields[1]!) || !Number.isSafeInteger(size) || size < 0) return index + 1;
    files.push({ path: fields[0]!, sha256: fields[1]!.toLowerCase(), size, url: fields[3]! });
  }
  return files;
}
