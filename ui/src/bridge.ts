// The desktop shell injects `window.__QUILLMARSH__` at document start; nothing else in the UI
// touches it. A plain browser has no such object and the UI falls back to preview mode.

export type WindowOperation = "minimize" | "toggleMaximize" | "close";

export type CommandPayload = Record<string, unknown> | Uint8Array;

export interface Backend {
  /** Resolves with the command's JSON result; rejects with its {code, message} or a plain text. */
  invoke(command: string, payload: CommandPayload): Promise<unknown>;
  /** A fresh event channel delivering this call's messages in order; goes under `onEvent`. */
  channel<T>(onMessage: (message: T) => void): unknown;
}

export interface DesktopBridge extends Backend {
  /** The desktop marker: true only inside the application's own window. */
  readonly desktop: boolean;
  window(operation: WindowOperation): unknown;
}

export const bridgeGlobalName = "__QUILLMARSH__";

/** Attribute the shell watches to start moving the window on a press of that element itself. */
export const dragRegionAttribute = "data-drag-region";

export function findDesktopBridge(scope: object = globalThis): DesktopBridge | null {
  const candidate = (scope as Record<string, unknown>)[bridgeGlobalName] as DesktopBridge | undefined;
  return candidate && candidate.desktop === true ? candidate : null;
}

const bridge = findDesktopBridge();

export const isDesktop: boolean = bridge !== null;
export const desktopBridge: DesktopBridge | null = bridge;

export function windowAction(operation: WindowOperation): void {
  if (!desktopBridge) return;
  try {
    // Fire and forget: a refused window operation changes nothing on the page.
    Promise.resolve(desktopBridge.window(operation)).catch(() => undefined);
  } catch {
    /* refused synchronously: ignored as well */
  }
}
