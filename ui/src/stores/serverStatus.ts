import { commandApi } from "../api";
import type { ApiHealth } from "../api/types";
import type { Listener, ReadableStore } from "./store";

export const serverPollMs = 30_000;

let health: ApiHealth | null = null;
let checking = false;
let timer: ReturnType<typeof setInterval> | null = null;
const listeners = new Set<Listener>();

function settle(next: ApiHealth): void {
  health = next;
  checking = false;
  [...listeners].forEach((listener) => listener());
}

export function checkServerStatus(): void {
  if (checking) return;
  checking = true;
  commandApi.serverStatus().then(settle, (error: unknown) =>
    settle({ state: "offline", url: health?.url ?? "", latencyMs: null, error: String(error) }),
  );
}

/** Polls the community server while anyone listens; the last answer stays for the next listener. */
export const serverStatusStore: ReadableStore<ApiHealth | null> = {
  get: () => health,
  subscribe(listener) {
    listeners.add(listener);
    if (timer === null) {
      checkServerStatus();
      timer = setInterval(checkServerStatus, serverPollMs);
    }
    return () => {
      listeners.delete(listener);
      if (listeners.size === 0 && timer !== null) {
        clearInterval(timer);
        timer = null;
      }
    };
  },
};
