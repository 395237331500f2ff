import type { JSX } from "preact";
import { sectionVariable, type SectionColor } from "../theme/styles";

export const sectionColors: readonly [prefix: string, color: SectionColor][] = [
  ["/library", "teal"],
  ["/catalog", "sky"],
  ["/store", "rose"],
  ["/news", "violet"],
  ["/logs", "lime"],
  ["/staff", "violet"],
  ["/account", "accent"],
  ["/settings", "accent"],
];

export function sectionColor(path: string): SectionColor {
  return sectionColors.find(([prefix]) => path.startsWith(prefix))?.[1] ?? "accent";
}

export function sectionStyle(path: string): JSX.CSSProperties {
  return sectionVariable(sectionColor(path));
}

/** "/" is active only on itself; every other entry also for the paths below it. */
export function isRouteActive(route: string, path: string): boolean {
  if (route === "/") return path === "/";
  return path === route || path.startsWith(`${route}/`);
}
