import { useEffect, useState } from "preact/hooks";
import { Play } from "lucide-preact";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Settings } from "../../api/types";
import { texts } from "../../i18n/texts";
import { Link } from "../../router/Link";
import { gameStore, isGameBusy, startPlay } from "../../stores/game";
import { useStore } from "../../stores/store";
import { HeroArt } from "../../theme/HeroArt";
import { badgeStyle, heroPlayButtonStyle, loaderBadgeStyle } from "../../theme/styles";
import { preselectVersion } from "./versionChoice";
import { VersionPicker, type VersionsState } from "./VersionPicker";

export function VersionCard(props: { onBackToServer?: () => void }) {
  const game = useStore(gameStore);
  const [versions, setVersions] = useState<VersionsState>({ status: "loading" });
  const [selected, setSelected] = useState<string | null>(null);
  const [nickname, setNickname] = useState<string | null>(null);

  const load = () => {
    const settings = commandApi.getSettings().catch((): Settings | null => null);
    Promise.all([commandApi.minecraftVersions(false), settings]).then(
      ([list, loaded]) => {
        setVersions({ status: "ready", versions: list });
        setNickname(loaded?.nickname ?? "");
        setSelected((current) => current ?? preselectVersion(list, loaded?.lastVersion));
      },
      (error: unknown) => setVersions({ status: "error", message: describeError(error) }),
    );
  };
  useEffect(load, []);

  const retry = () => {
    setVersions({ status: "loading" });
    load();
  };

  const canPlay = versions.status === "ready" && selected !== null && !isGameBusy(game) && !!nickname;
  const label = game.phase === "running" ? texts.home.playing : game.phase === "installing" ? texts.home.preparing : texts.play;

  return (
    <section class="hero-card" aria-label={texts.home.heroLabel}>
      <HeroArt />
      <div class="hero-bar version">
        <div class="hero-left">
          <div class="hero-badges">
            <span class={loaderBadgeStyle("vanilla")}>Vanilla</span>
            {selected && <span class={badgeStyle("muted")}>{selected}</span>}
          </div>
          <h1 class="hero-title">
            {texts.home.heroFallback} {selected ?? ""}
          </h1>
          <VersionPicker state={versions} selected={selected} onSelect={setSelected} onRetry={retry} />
        </div>
        <div class="hero-right version">
          <button
            type="button"
            class={`${heroPlayButtonStyle} wide`}
            disabled={!canPlay}
            onClick={() => selected && startPlay({ kind: "version", versionId: selected })}
          >
            <Play size={20} fill="currentColor" aria-hidden="true" />
            {label}
          </button>
          <p class="hero-hint text-muted">
            {nickname === "" ? (
              <>
                {texts.home.needNickname}{" "}
                <Link to="/settings" class="link">
                  {texts.home.openSettings}
                </Link>
              </>
            ) : game.phase === "idle" ? (
              " "
            ) : (
              <span class={game.phase === "error" ? "text-danger" : undefined}>{game.label}</span>
            )}
          </p>
          {props.onBackToServer && (
            <button type="button" class="text-button" onClick={props.onBackToServer}>
              {texts.ourServer.backToServer}
            </button>
          )}
        </div>
      </div>
    </section>
  );
}

