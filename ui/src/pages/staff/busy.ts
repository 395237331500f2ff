import { useRef, useState } from "preact/hooks";

/**
 * Runs one money action at a time: a second press before the answer (a double click, a second Enter)
 * sends nothing. The ref closes the gap before the disabled state has been drawn.
 */
export function useSingleFlight(): [busy: boolean, run: (action: () => Promise<void>) => Promise<void>] {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = async (action: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await action();
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return [busy, run];
}
