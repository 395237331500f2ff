import { commandApi } from "../../api";
import type { Instance, LoaderKind, LoaderVersion } from "../../api/types";
import { texts } from "../../i18n/texts";

export type ChoosableLoader = Exclude<LoaderKind, "vanilla">;
export const loaderKinds: readonly ChoosableLoader[] = ["fabric", "quilt", "neoForge", "forge"];

export const nameMaxLength = 40;
export const memoryRange = { min: 1024, max: 16384, step: 512, initial: 4096 } as const;

export function formatPlayTime(seconds: number): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const m = `${minutes} ${texts.library.minutes}`;
  return hours > 0 ? `${hours} ${texts.library.hours} ${m}` : m;
}

/** The instance to show after a reload: the preferred one, else the one still shown, else the first. */
export function selectAfterReload(instances: readonly Instance[], previous: string | null, preferred?: string): string | null {
  if (preferred !== undefined) return preferred;
  if (previous !== null && instances.some((instance) => instance.id === previous)) return previous;
  return instances[0]?.id ?? null;
}

export type LoaderLists = Record<ChoosableLoader, LoaderVersion[] | null>;
export interface LoaderInfo {
  version: string;
  loaders: LoaderLists;
}

/** All four lists at once; a failed request is null and does not cut the others short. */
export async function fetchLoaderVersions(gameVersion: string): Promise<LoaderLists> {
  const answers = await Promise.allSettled(loaderKinds.map((kind) => commandApi.loaderVersions(kind, gameVersion)));
  const lists = {} as LoaderLists;
  loaderKinds.forEach((kind, index) => {
    const answer = answers[index]!;
    lists[kind] = answer.status === "fulfilled" ? answer.value : null;
  });
  return lists;
}

export interface LoaderDerived {
  ready: boolean;
  unavailable: ChoosableLoader[];
  checkFailed: boolean;
  effectiveVersion: string | null;
  /** The chosen loader has no build for the chosen version: the form falls back to vanilla. */
  fallBack: boolean;
}

export function deriveLoaderState(
  info: LoaderInfo | null,
  version: string,
  loader: LoaderKind,
  choice: string,
): LoaderDerived {
  const ready = info !== null && info.version === version;
  const lists = ready ? info.loaders : null;
  const unavailable = lists ? loaderKinds.filter((kind) => lists[kind] !== null && lists[kind]!.length === 0) : [];
  if (loader === "vanilla") return { ready, unavailable, checkFailed: false, effectiveVersion: null, fallBack: false };
  const list = lists ? lists[loader] : null;
  const checkFailed = ready && list === null;
  let effectiveVersion: string | null = null;
  if (list && list.length > 0) {
    effectiveVersion =
      list.find((entry) => entry.version === choice)?.version ??
      list.find((entry) => entry.stable)?.version ??
      list[0]!.version;
  }
  return { ready, unavailable, checkFailed, effectiveVersion, fallBack: unavailable.includes(loader) };
}

export function newInstanceName(typed: string, version: string): string {
  const trimmed = typed.trim();
  return trimmed === "" ? `Minecraft ${version}` : trimmed;
}
