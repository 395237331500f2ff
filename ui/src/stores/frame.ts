import { options } from "preact";

/** How long a window that draws no frames (hidden, minimized) makes a change wait. */
export const frameTimeoutMs = 100;

/**
 * Runs `callback` once before a paint: through Preact's own scheduling hook when one is set (as test
 * rendering sets it, to flush what waits for a frame), else at the first animation frame from the
 * time `notBefore` (of performance.now()) on.
 */
export function nextFrame(callback: () => void, notBefore = 0): void {
  const schedule = options.requestAnimationFrame;
  if (schedule) {
    schedule(callback);
    return;
  }
  let ran = false;
  const run = () => {
    if (ran) return;
    ran = true;
    clearTimeout(timer);
    callback();
  };
  const wait = Math.max(0, notBefore - performance.now());
  const timer = setTimeout(run, wait + frameTimeoutMs);
  const frame = () => {
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
  };
  if (wait > 0) setTimeout(frame, wait);
  else frame();
}
