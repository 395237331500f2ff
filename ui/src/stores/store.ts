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
   * then, and at most once in framedNoticeMs. A change given as a function is worked out from the
   * state only when the state is next read or the listeners are told, so that what comes until
   * then can go in together.
   */
  updateByFrame(change: Partial<S> | ((state: S) => Partial<S>)): void;
}

// A game that prints thousands of lines a second is drawn ten times a second: drawing at every
// frame would leave the page no time to take the lines in.
export const framedNoticeMs = 100;

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  let unread: ((state: S) => Partial<S>)[] = []; // changes to work out, in order, before the state is read
  let heard = initial; // the state the listeners were last told of
  let framePending = false;
  let framedAt = -Infinity; // when listeners last heard of framed changes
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
      if (framePending) return;
      framePending = true;
      nextFrame(() => {
        framePending = false;
        framedAt = performance.now();
        if (heard !== settled()) notify();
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
