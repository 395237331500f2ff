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
   * then, and at most once in framedNoticeMs; while changes keep coming, at most once in
   * streamingNoticeMs or at the first frame after a pause of streamPauseMs. A change given as a function
   * is worked out from the state only when the state is next read or the listeners are told, so that
   * what comes until then can go in together.
   */
  updateByFrame(change: Partial<S> | ((state: S) => Partial<S>)): void;
}

// A game that prints thousands of lines a second is drawn ten times a second, and four times while
// its lines keep coming without a pause: each drawing takes the page's thread from taking them in.
export const framedNoticeMs = 100;
export const streamingNoticeMs = 250;
export const streamPauseMs = 50;

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  let unread: ((state: S) => Partial<S>)[] = []; // changes to work out, in order, before the state is read
  let heard = initial; // the state the listeners were last told of
  let framePending = false;
  let framedAt = -Infinity; // when listeners last heard of framed changes
  let asking = false; // the task that asked for the pending frame is still running
  let cameAt = -Infinity; // when framed changes last came in a later task than the one that asked for the frame
  const listeners = new Set<Listener>();
  const settled = () => {
    while (unread.length > 0) {
      const changes = unread;
      unread = [];
      for (const change of changes) state = { ...state, ...change(state) };
    }
    return state;
  };
  const notify = () => {
    heard = settled();
    [...listeners].forEach((listener) => listener());
  };
  return {
    get: settled,
    set(next) {
      settled(); // what was waiting goes into the state it replaces
      state = next;
      notify();
    },
    update(change) {
      state = { ...settled(), ...change };
      notify();
    },
    updateByFrame(change) {
      if (typeof change === "function") unread.push(change);
      else state = { ...settled(), ...change };
      if (framePending) {
        if (!asking) cameAt = performance.now();
        return;
      }
      framePending = true;
      asking = true;
      queueMicrotask(() => (asking = false));
      const atFrame = () => {
        const now = performance.now();
        if (now - cameAt < streamPauseMs && now < framedAt + streamingNoticeMs) {
          nextFrame(atFrame);
          return;
        }
        framePending = false;
        framedAt = now;
        cameAt = -Infinity;
        if (heard !== settled()) notify();
      };
      nextFrame(atFrame, framedAt + framedNoticeMs);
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
