import { useRef, useState } from "preact/hooks";

/**
 * Runs one money action at a time: a second press before the answer (a double click, a second Enter)
 * sends nothing. The ref closes the gap before the disabled state has been drawn. An action that ends
 * without a promise (a cancelled confirmation) frees the guard at once.
 */
export function useSingleFlight(): [busy: boolean, run: (action: () => Promise<void> | void) => Promise<void>] {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = async (action: () => Promise<void> | void) => {
    if (running.current) return;
    running.current = true;
    let pending: Promise<void> | void;
    try {
      pending = action();
    } catch (error) {
      running.current = false;
      throw error;
    }
    if (!pending) {
      running.current = false;
      return;
    }
    setBusy(true);
    try {
      await pending;
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return [busy, run];
}
