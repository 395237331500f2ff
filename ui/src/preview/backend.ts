import type { Backend } from "../bridge";

export const desktopOnlyError = "Only available in the desktop app.";

// Sample data for a plain browser is not built yet: every command is refused in plain words.
export function previewBackend(): Backend {
  return {
    invoke: () => Promise.reject(new Error(desktopOnlyError)),
    channel: () => null,
  };
}
