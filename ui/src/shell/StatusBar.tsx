import { Download } from "lucide-preact";
import type { ApiHealth } from "../api/types";
import { texts } from "../i18n/texts";
import { gameStore } from "../stores/game";
import { checkServerStatus, serverStatusStore } from "../stores/serverStatus";
import { useStore } from "../stores/store";

type IndicatorState = ApiHealth["state"] | "checking";

const stateTexts: Record<IndicatorState, () => string> = {
  online: () => texts.server.online,
  degraded: () => texts.server.degraded,
  offline: () => texts.server.offline,
  checking: () => texts.server.checking,
};

export function serverTooltip(health: ApiHealth | null): string {
  const lines = [
    health?.url,
    typeof health?.latencyMs === "number" ? `${health.latencyMs} ms` : null,
    health?.error,
    health?.state === "offline" ? texts.server.offlineHint : null,
    texts.server.recheck,
  ];
  return lines.filter((line): line is string => typeof line === "string" && line !== "").join("\n");
}

export function ServerStatusIndicator() {
  const health = useStore(serverStatusStore);
  const state: IndicatorState = health?.state ?? "checking";
  const text = stateTexts[state]();
  return (
    <button
      type="button"
      class="qm-server-indicator"
      aria-label={`${text}. ${texts.server.recheck}`}
      title={serverTooltip(health)}
      onClick={checkServerStatus}
    >
      <span class={`qm-dot dot-${state}`} />
      {text}
    </button>
  );
}

export function StatusBar() {
  const game = useStore(gameStore);
  const percent = game.percent ?? 0;
  return (
    <footer class="qm-statusbar">
      <Download size={18} class="text-accent" aria-hidden="true" />
      <span class={`qm-status-label${game.phase === "error" ? " text-danger" : ""}`} title={game.label}>
        {game.label}
      </span>
      <div
        class="qm-progress"
        role="progressbar"
        aria-label={texts.status.progress}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
      >
        <div class="qm-progress-fill" style={{ width: `${percent}%` }} />
      </div>
      <div class="qm-flex-gap" />
      {game.title && <span class="qm-status-title">{game.title}</span>}
      <ServerStatusIndicator />
    </footer>
  );
}
