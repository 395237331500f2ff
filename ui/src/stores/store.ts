import { useEffect, useRef, useState } from "preact/hooks";

export type Listener = () => void;

export interface ReadableStore<S> {
  get(): S;
  subscribe(listener: Listener): () => void;
}

export interface Store<S> extends ReadableStore<S> {
  set(next: S): void;
  update(change: Partial<S>): void;
}

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  const listeners = new Set<Listener>();
  const notify = () => [...listeners].forEach((listener) => listener());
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
