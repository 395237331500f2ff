import { texts } from "../i18n/texts";

// Instances spell NeoForge "neoForge", the community's modpack records "neoforge".
const kindKeys: Record<string, keyof typeof texts.library> = {
  vanilla: "vanilla",
  fabric: "fabric",
  quilt: "quilt",
  neoForge: "neoForge",
  neoforge: "neoForge",
  forge: "forge",
};

/** A loader kind's name; a kind this launcher does not know reads as it came. */
export function loaderKindLabel(kind: string): string {
  return Object.prototype.hasOwnProperty.call(kindKeys, kind) ? texts.library[kindKeys[kind]!] : kind;
}

/** The one way a loader reads, on instances and modpacks alike: its name, then its version when it has one. */
export function loaderLabel(loader: { kind: string; version?: string | null }): string {
  const label = loaderKindLabel(loader.kind);
  return loader.version ? `${label} ${loader.version}` : label;
}
