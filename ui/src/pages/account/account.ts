import type { LedgerEntry } from "../../api/types";

export const ledgerPageSize = 20;

/** The sign-in code field keeps only digits, at most six. */
export function codeDigits(typed: string): string {
  return typed.replace(/[^0-9]/g, "").slice(0, 6);
}

/** The backend draws the QR code as SVG text; it is shown as an image, never as markup in the page. */
export function qrImageSource(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

export function nextLedger(shown: readonly LedgerEntry[], page: readonly LedgerEntry[], before: number | null) {
  return { entries: before === null ? [...page] : [...shown, ...page], hasMore: page.length === ledgerPageSize };
}

export function isCodeRequired(failure: unknown): boolean {
  return typeof failure === "object" && failure !== null && (failure as { code?: unknown }).code === "totp_code_required";
}
