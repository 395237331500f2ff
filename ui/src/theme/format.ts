import type { Language } from "../i18n/texts";

const dash = "—";

function parse(value: string): Date | null {
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

// `undefined` as locale means the system's locale, not the UI language. "medium" adds the seconds.
export function formatDateTime(value: string | null | undefined, timeStyle: "short" | "medium" = "short"): string {
  if (!value) return dash;
  const date = parse(value);
  return date ? new Intl.DateTimeFormat(undefined, { dateStyle: "short", timeStyle }).format(date) : value;
}

export function formatDate(value: string | null | undefined): string {
  if (!value) return dash;
  const date = parse(value);
  return date ? new Intl.DateTimeFormat(undefined, { dateStyle: "medium" }).format(date) : value;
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
  const format = new Intl.RelativeTimeFormat(language, { numeric: "auto" });
  const minutes = roundHalfUp((date.getTime() - now) / 60_000);
  if (Math.abs(minutes) < 60) return format.format(minutes, "minute");
  const hours = roundHalfUp(minutes / 60);
  if (Math.abs(hours) < 48) return format.format(hours, "hour");
  return format.format(roundHalfUp(hours / 24), "day");
}

export function formatNumber(value: number): string {
  return new Intl.NumberFormat().format(value);
}

export function toIsoOrNull(value: string | null | undefined): string | null {
  if (!value) return null;
  const date = parse(value);
  return date ? date.toISOString() : null;
}

export function isPermanentBan(until: string | null | undefined): boolean {
  return until != null && until.startsWith("9999");
}
