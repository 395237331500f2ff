import { useEffect, useRef, useState } from "preact/hooks";
import { nextFrame } from "./frame";

export type Listener = () => void;

export interface ReadableStore<S> {
  get(): S;
  subscribe(listener: Listener): () => void;
}

export interface Store<S> extends ReadableStore<S> {
  set(next: S): void;
  update(change: Partial<S>): void;
  /**
   * As update, but the listeners hear of it at a coming frame, once for all the changes made until
   * then, and at most once in framedNoticeMs.
   */
  updateByFrame(change: Partial<S>): void;
}

// A game that prints thousands of lines a second is drawn ten times a second: drawing at every
// frame would leave the page no time to take the lines in.
export const framedNoticeMs = 100;

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  let heard = initial; // the state the listeners were last told of
  let framePending = false;
  let framedAt = -Infinity; // when listeners last heard of framed changes
  const listeners = new Set<Listener>();
  const notify = () => {
    heard = state;
    [...listeners].forEach((listener) => listener());
  };
  return {
    get: () => state,
    set(next) {
      state = next;
      notify();
    },
    update(change) {
      state = { ...state, ...change };
      notify();
    },
    updateByFrame(change) {
      state = { ...state, ...change };
      if (framePending) return;
      framePending = true;
      nextFrame(() => {
        framePending = false;
        framedAt = performance.now();
        if (heard !== state) notify();
      }, framedAt + framedNoticeMs);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The store's current state, re-rendering the component on every change. */
export function useStore<S>(store: ReadableStore<S>): S {
  const state = store.get();
  const [, setTick] = useState(0);
  const drawn = useRef(state);
  drawn.current = state;
  useEffect(() => {
    const stop = store.subscribe(() => setTick((tick) => tick + 1));
    // The subscription comes after the first paint: a change made before it is drawn now.
    if (store.get() !== drawn.current) setTick((tick) => tick + 1);
    return stop;
  }, [store]);
  return state;
}
