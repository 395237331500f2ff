import type { CommandError } from "../api/types";

export const desktopOnlyError = "Only available in the desktop app.";

/** What only the desktop application can do; the texts carry no code, so they show as written. */
export const desktopOnly = {
  game: "The game can only be started from the desktop app.",
  repair: "Files can only be checked from the desktop app.",
  modpack: "Modpacks can only be installed from the desktop app.",
  update: "Updates are installed by the desktop app.",
  other: desktopOnlyError,
} as const;

export const noSuchInstance = "no such instance";

/** The sample failures that carry a code, shaped like the backend's `CommandError`. */
export const sampleFailures = {
  signedOut: { message: "signed out", code: "signed_out" },
  notFound: { message: "not found", code: "not_found" },
  adminsOnly: { message: "admins only", code: "forbidden" },
  alreadyClaimed: { message: "already claimed", code: "conflict" },
  httpsOnly: { message: "only https links can be opened", code: "launcher" },
  notBytes: { message: "expected raw image bytes", code: "launcher" },
  notImage: { message: "not a PNG, JPEG, WebP or GIF image", code: "not_image" },
} as const satisfies Record<string, CommandError>;

export type SampleFailure = keyof typeof sampleFailures;

/** Thrown inside an answer; the backend turns it into the call's rejection. */
export function fail(which: SampleFailure): never {
  throw { ...sampleFailures[which] };
}

export function refuse(text: string): never {
  throw new Error(text);
}
