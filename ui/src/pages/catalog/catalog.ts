import type { Instance, Modpack, ModpackLoader } from "../../api/types";
import { texts } from "../../i18n/texts";

const modpackKindKeys: Record<string, keyof typeof texts.library> = {
  vanilla: "vanilla",
  fabric: "fabric",
  quilt: "quilt",
  neoforge: "neoForge",
  forge: "forge",
};

export function modpackLoaderLabel(loader: ModpackLoader): string {
  const key = Object.prototype.hasOwnProperty.call(modpackKindKeys, loader.kind) ? modpackKindKeys[loader.kind]! : null;
  const label = key ? texts.library[key] : loader.kind;
  return loader.version ? `${label} ${loader.version}` : label;
}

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
