import { useEffect, useState } from "preact/hooks";

/** The route is the address part after "#"; no fragment means "/". */
export function currentPath(hash: string = globalThis.location?.hash ?? ""): string {
  const path = hash.replace(/^#/, "").split("?")[0] ?? "";
  return path === "" ? "/" : path.startsWith("/") ? path : `/${path}`;
}

export function navigate(path: string): void {
  globalThis.location.hash = path;
}

/** A redirect: the current history entry is replaced, so Back does not return to it. */
export function replacePath(path: string): void {
  globalThis.location.replace(hrefOf(path));
}

export function useLocationPath(): string {
  const [path, setPath] = useState(currentPath);
  useEffect(() => {
    const follow = () => setPath(currentPath());
    globalThis.addEventListener("hashchange", follow);
    return () => globalThis.removeEventListener("hashchange", follow);
  }, []);
  return path;
}

export function hrefOf(path: string): string {
  return `#${path}`;
}
