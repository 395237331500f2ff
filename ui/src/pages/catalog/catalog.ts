import type { Instance, Modpack } from "../../api/types";

/** Only the first instance, in the library's order, that holds the modpack counts. */
export function installedInstance(instances: readonly Instance[], slug: string): Instance | null {
  return instances.find((instance) => instance.modpack?.slug === slug) ?? null;
}

export type CardState = "upToDate" | "update" | "install" | "noVersion";

export function cardState(modpack: Modpack, installed: Instance | null): CardState {
  const latest = modpack.latest;
  if (!latest) return "noVersion";
  if (installed && installed.modpack?.version === latest.version) return "upToDate";
  return installed ? "update" : "install";
}
