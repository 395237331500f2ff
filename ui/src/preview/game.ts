import type * as T from "../api/types";
import { previewData, type PreviewInstance } from "./data";
import type { Answers } from "./records";
import { desktopOnly, fail, noSuchInstance, refuse } from "./refusals";

export const previewApiAddress = "https://api.example.org";

const versions: T.GameVersion[] = [
  { id: "26.4", kind: "release", releaseTime: "2026-12-01T10:00:00+00:00" },
  { id: "1.21.4", kind: "release", releaseTime: "2024-12-03T10:12:57+00:00" },
  { id: "1.21.1", kind: "release", releaseTime: "2024-08-08T12:24:45+00:00" },
  { id: "1.20.1", kind: "release", releaseTime: "2023-06-12T13:25:51+00:00" },
];

const mods: T.ModFile[] = [
  { fileName: "sodium-fabric-0.6.0.jar", enabled: true, size: 1_200_000 },
  { fileName: "iris-1.8.0.jar", enabled: false, size: 2_400_000 },
];

function loaderVersions(loader: string, gameVersion: string): T.LoaderVersion[] {
  if (gameVersion.startsWith("26.") && (loader === "quilt" || loader === "neoForge")) return [];
  if (loader === "fabric") return [{ version: "0.16.9", stable: true }, { version: "0.16.8", stable: true }];
  return [{ version: "0.28.0-beta.1", stable: false }, { version: "0.27.1", stable: true }];
}

/** Runs of other characters become one "-", kept at the ends; a name without a letter or digit is "instance". */
function slugOf(name: string): string {
  const slug = name.toLowerCase().replace(/[^a-z0-9]+/g, "-");
  return /[a-z0-9]/.test(slug) ? slug : "instance";
}

/** Ids stay apart as on disk, where a taken folder name gets "-" and a running number. */
function freeId(base: string): string {
  const taken = new Set(previewData.instances.map((instance) => instance.id));
  let id = base;
  for (let n = 2; taken.has(id); n++) id = `${base}-${n}`;
  return id;
}

function changeInstance(instanceId: string, change: (instance: PreviewInstance) => void): PreviewInstance {
  const instance = previewData.instances.find((candidate) => candidate.id === instanceId);
  if (!instance) refuse(noSuchInstance);
  change(instance);
  return instance;
}

function openExternal(url: string): null {
  const trimmed = url.trim();
  // The same rule as the desktop: a page-supplied javascript: or file: address must never be opened.
  if (!trimmed.startsWith("https://") || /\s/.test(trimmed)) fail("httpsOnly");
  globalThis.open(trimmed, "_blank", "noopener,noreferrer");
  return null;
}

export const gameAnswers = {
  play: () => refuse(desktopOnly.game),
  play_instance: () => refuse(desktopOnly.game),
  repair_instance: () => refuse(desktopOnly.repair),
  self_update_install: () => refuse(desktopOnly.update),

  app_info: (): T.AppInfo => ({ launcherVersion: "dev", coreVersion: "dev", dataDir: null, os: "browser", arch: "n/a" }),
  minecraft_versions: () => versions,
  offline_uuid: ({ nickname }: { nickname: string }): T.OfflineIdentity => ({
    nickname,
    offlineUuid: "00000000-0000-3000-8000-000000000000",
  }),
  server_status: (): T.ApiHealth => ({ state: "online", url: previewApiAddress, latencyMs: 42, error: null }),
  launcher_update: (): T.LauncherUpdateStatus => ({ status: "upToDate", current: "dev", latest: "dev", min: "dev" }),
  self_update_check: () => null,
  open_external: ({ url }: { url: string }) => openExternal(url),

  get_settings: () => previewData.settings,
  save_settings: ({ settings }: { settings: T.Settings }) => {
    previewData.settings = structuredClone(settings);
    return null;
  },

  list_instances: () => previewData.instances,
  create_instance: ({ name, version, loader }: { name: string; version: string; loader: T.Loader }) => {
    const instance: PreviewInstance = {
      id: freeId(slugOf(name)),
      name,
      version,
      loader: structuredClone(loader),
      memoryMb: null,
      createdAt: Date.now() / 1000,
      lastPlayed: null,
      playTimeSecs: 0,
    };
    previewData.instances.push(instance);
    return instance;
  },
  rename_instance: ({ instanceId, name }: { instanceId: string; name: string }) =>
    changeInstance(instanceId, (instance) => (instance.name = name)),
  set_instance_memory: ({ instanceId, memoryMb }: { instanceId: string; memoryMb: number | null }) =>
    changeInstance(instanceId, (instance) => (instance.memoryMb = memoryMb)),
  delete_instance: ({ instanceId }: { instanceId: string }) => {
    previewData.instances = previewData.instances.filter((instance) => instance.id !== instanceId);
    return null;
  },
  loader_versions: ({ loader, gameVersion }: { loader: string; gameVersion: string }) => loaderVersions(loader, gameVersion),
  list_mods: () => mods,
  set_mod_enabled: () => null,
} satisfies Answers;
