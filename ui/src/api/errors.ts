import { texts } from "../i18n/texts";

export const knownErrorCodes = [
  "update", "busy", "invalid_credentials", "totp_code_required", "network", "rate_limited", "signed_out",
  "forbidden", "launcher_too_old", "offline", "not_found", "download", "disk", "corrupt", "manifest_key", "java",
  "unknown_version", "unsupported_loader", "launch", "too_large", "not_image", "not_configured",
  "email_not_verified", "banned", "sign_in_required", "game_server_unavailable", "totp_invalid", "clock_skew",
] as const;

export type KnownErrorCode = (typeof knownErrorCodes)[number];

const knownCodes: ReadonlySet<string> = new Set(knownErrorCodes);

export function isKnownErrorCode(code: unknown): code is KnownErrorCode {
  return typeof code === "string" && knownCodes.has(code);
}

/** Raw backend messages keyed by the UI text shown in their place, oldest first. */
export class ErrorMemory {
  private readonly entries = new Map<string, string>();
  constructor(private readonly capacity = 20) {}

  remember(text: string, message: string): void {
    this.entries.delete(text);
    this.entries.set(text, message);
    if (this.entries.size > this.capacity) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
  }

  lookup(text: string): string | undefined {
    return this.entries.get(text);
  }
}

const memory = new ErrorMemory();

export function describeError(error: unknown): string {
  if (typeof error !== "object" || error === null || !("message" in error)) return String(error);
  const message = String((error as { message: unknown }).message);
  const code = (error as { code?: unknown }).code;
  if (!isKnownErrorCode(code)) return message;
  const text = texts.errors[code];
  if (message !== "" && message !== text) memory.remember(text, message);
  console.warn(message);
  return text;
}

export function lookupErrorDetails(text: string): string | undefined {
  return memory.lookup(text);
}
