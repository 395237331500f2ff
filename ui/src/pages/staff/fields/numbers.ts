import { texts } from "../../../i18n/texts";

const leadingInteger = /^\s*([+-]?)(\d+)/;

/** The integer at the start of the text, or null when the trimmed text is empty or starts with no digit. */
export function parseIntOrNull(text: string): number | null {
  if (text.trim() === "") return null;
  const match = leadingInteger.exec(text);
  if (!match) return null;
  const value = Number(`${match[1]}${match[2]}`);
  return value === 0 ? 0 : value;
}

/** True when the integer the text starts with has more digits than a JavaScript number holds exactly. */
export function exceedsSafeInteger(text: string): boolean {
  const match = leadingInteger.exec(text);
  if (!match) return false;
  const digits = match[2]!.replace(/^0+(?=\d)/, "");
  const limit = String(Number.MAX_SAFE_INTEGER);
  return digits.length > limit.length || (digits.length === limit.length && digits > limit);
}

/** The form's own message for a number the UI cannot send unchanged, or "" when it can. */
export function integerFieldMessage(text: string): string {
  return exceedsSafeInteger(text) ? texts.staff.tooLarge : "";
}

export function nonEmptyLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}
