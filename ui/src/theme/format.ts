import type { Language } from "../i18n/texts";

const dash = "—";

function parse(value: string): Date | null {
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

// The engine keeps each formatter's locale data until a garbage collection that comes late, so a
// formatter made per call grows the page on every draw: one per kind serves every call.
type Formatter = Intl.DateTimeFormat | Intl.RelativeTimeFormat | Intl.NumberFormat;
const formatters = new Map<string, Formatter>();

function formatter<F extends Formatter>(key: string, make: () => F): F {
  let made = formatters.get(key) as F | undefined;
  if (!made) {
    made = make();
    formatters.set(key, made);
  }
  return made;
}

// `undefined` as locale means the system's locale, not the UI language. "medium" adds the seconds.
export function formatDateTime(value: string | null | undefined, timeStyle: "short" | "medium" = "short"): string {
  if (!value) return dash;
  const date = parse(value);
  if (!date) return value;
  const make = () => new Intl.DateTimeFormat(undefined, { dateStyle: "short", timeStyle });
  return formatter(`date-time ${timeStyle}`, make).format(date);
}

export function formatDate(value: string | null | undefined): string {
  if (!value) return dash;
  const date = parse(value);
  const make = () => new Intl.DateTimeFormat(undefined, { dateStyle: "medium" });
  return date ? formatter("date", make).format(date) : value;
}

/** A moment in seconds since 1970 as the system locale writes it, with the seconds. */
export function formatTimestamp(seconds: number): string {
  const make = () =>
    new Intl.DateTimeFormat(undefined, {
      year: "numeric",
      month: "numeric",
      day: "numeric",
      hour: "numeric",
      minute: "numeric",
      second: "numeric",
    });
  return formatter("timestamp", make).format(new Date(seconds * 1000));
}

const roundHalfUp = (x: number) => Math.floor(x + 0.5);

export function formatRelativeTime(
  value: string | null | undefined,
  language: Language,
  now: number = Date.now(),
): string {
  if (!value) return dash;
  const date = parse(value);
  if (!date) return value;
  const format = formatter(`relative ${language}`, () => new Intl.RelativeTimeFormat(language, { numeric: "auto" }));
  const minutes = roundHalfUp((date.getTime() - now) / 60_000);
  if (Math.abs(minutes) < 60) return format.format(minutes, "minute");
  const hours = roundHalfUp(minutes / 60);
  if (Math.abs(hours) < 48) return format.format(hours, "hour");
  return format.format(roundHalfUp(hours / 24), "day");
}

export function formatNumber(value: number): string {
  return formatter("number", () => new Intl.NumberFormat()).format(value);
}

export function toIsoOrNull(value: string | null | undefined): string | null {
  if (!value) return null;
  const date = parse(value);
  return date ? date.toISOString() : null;
}

export function isPermanentBan(until: string | null | undefined): boolean {
  return until != null && until.startsWith("9999");
}
