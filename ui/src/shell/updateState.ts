import type { LauncherUpdateStatus, UpdateOffer } from "../api/types";

export type InstallState =
  | { phase: "idle" }
  | { phase: "downloading"; percent: string }
  | { phase: "installing" }
  | { phase: "failed"; message: string };

export interface BannerState {
  status: LauncherUpdateStatus | null;
  offer: UpdateOffer | null;
  putOff: boolean;
  install: InstallState;
}

export type BannerChoice = "selfUpdate" | "version" | "none";

export function chooseBanner(state: BannerState): BannerChoice {
  const installing = state.install.phase === "downloading" || state.install.phase === "installing";
  if ((state.offer && !state.putOff) || installing) return "selfUpdate";
  if (!state.status || state.status.status === "upToDate") return "none";
  return "version";
}

export function selfUpdatePercent(downloaded: number, total: number | null | undefined): string {
  if (!total) return "";
  return `${Math.min(100, Math.round((downloaded * 100) / total))}%`;
}
