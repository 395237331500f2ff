import { createStore } from "./store";

interface PendingReauth {
  answer: (confirmed: boolean) => void;
}

export const reauthStore = createStore<{ pending: PendingReauth | null }>({ pending: null });

export function requestReauth(): Promise<boolean> {
  reauthStore.get().pending?.answer(false);
  return new Promise((resolve) => reauthStore.set({ pending: { answer: resolve } }));
}

export function finishReauth(ok: boolean): void {
  const pending = reauthStore.get().pending;
  reauthStore.set({ pending: null });
  pending?.answer(ok);
}

function needsReauth(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { code?: unknown }).code === "reauth_required";
}

/** Runs a guarded staff operation, asking for the password once when the server demands it. */
export async function withReauth<R>(operation: () => Promise<R>): Promise<R> {
  try {
    return await operation();
  } catch (error) {
    if (!needsReauth(error)) throw error;
    if (!(await requestReauth())) throw error;
    return operation();
  }
}
