import type { GameServer, GameVersion, ServerLocalInfo } from "../../api/types";
import type { GamePhase } from "../../stores/game";
import { texts } from "../../i18n/texts";

export function preselectVersion(versions: GameVersion[], lastVersion: string | null | undefined): string | null {
  if (lastVersion && versions.some((version) => version.id === lastVersion)) return lastVersion;
  return versions[0]?.id ?? null;
}

export function serverPlayLabel(phase: GamePhase, local: ServerLocalInfo | null, server: GameServer): string {
  if (phase === "running") return texts.home.playing;
  if (phase === "installing") return texts.home.preparing;
  const installed = local?.installedVersion;
  if (installed != null) return installed === server.modpack?.version ? texts.play : texts.ourServer.update;
  return texts.ourServer.install;
}

export function capitalized(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}
