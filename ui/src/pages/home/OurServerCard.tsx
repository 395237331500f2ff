import { useEffect, useState } from "preact/hooks";
import { Play } from "lucide-preact";
import { commandApi } from "../../api";
import type { GameServer, ServerLocalInfo } from "../../api/types";
import { texts } from "../../i18n/texts";
import { Link } from "../../router/Link";
import { accountStore } from "../../stores/account";
import { gameStore, isGameBusy, startPlay } from "../../stores/game";
import { useStore } from "../../stores/store";
import { HeroArt } from "../../theme/HeroArt";
import { badgeStyle, heroPlayButtonStyle, loaderBadgeStyle } from "../../theme/styles";
import { capitalized, serverPlayLabel } from "./versionChoice";

export function OurServerCard(props: { server: GameServer; onOtherVersion: () => void }) {
  const { server } = props;
  const game = useStore(gameStore);
  const account = useStore(accountStore);
  const [local, setLocal] = useState<ServerLocalInfo | null>(null);
  const slug = server.modpack?.slug;

  const loadLocal = () => {
    if (slug === undefined) return;
    commandApi.serverLocal(slug).then(setLocal, () => setLocal(null));
  };
  useEffect(loadLocal, [slug]);

  const noVersion = !server.modpack?.version;
  const play = () =>
    startPlay({ kind: "server", slug: server.slug, title: server.name }, loadLocal);
  const online = server.status?.online === true;

  return (
    <section class="hero-card" aria-label={texts.ourServer.label}>
      {server.image_url ? <img class="hero-picture" src={server.image_url} alt="" /> : <HeroArt />}
      <div class="hero-bar server">
        <div class="hero-left">
          <div class="hero-badges">
            <span class={badgeStyle("accent")}>{texts.ourServer.label}</span>
            {server.loader && <span class={loaderBadgeStyle(server.loader.kind)}>{capitalized(server.loader.kind)}</span>}
            {server.minecraft_version && <span class={badgeStyle("muted")}>{server.minecraft_version}</span>}
            {server.tags.map((tag) => (
              <span key={tag} class={badgeStyle("teal")}>
                {tag}
              </span>
            ))}
          </div>
          <h1 class="hero-title">{server.name}</h1>
          <div class="hero-status">
            <span class={`qm-dot ${online ? "dot-glow" : "dot-subtle"}`} />
            <span>
              {server.status === null
                ? texts.ourServer.noStatus
                : online
                  ? `${texts.ourServer.online} · ${server.status.players}/${server.status.max_players} ${texts.ourServer.players}`
                  : texts.ourServer.offline}
            </span>
            <span class="text-subtle">· {server.address}</span>
          </div>
          {server.description && <p class="hero-description">{server.description}</p>}
        </div>
        <div class="hero-right server">
          {account.status === "signedIn" ? (
            <button type="button" class={heroPlayButtonStyle} disabled={isGameBusy(game) || noVersion} onClick={play}>
              <Play size={20} fill="currentColor" aria-hidden="true" />
              {serverPlayLabel(game.phase, local, server)}
            </button>
          ) : (
            <Link to="/account" class={heroPlayButtonStyle}>
              {texts.ourServer.signIn}
            </Link>
          )}
          <p class={`hero-hint ${game.phase === "error" ? "text-danger" : "text-muted"}`}>
            {game.phase === "idle" ? texts.ourServer.hint : game.label}
          </p>
          <button type="button" class="text-button" onClick={props.onOtherVersion}>
            {texts.ourServer.otherVersion}
          </button>
        </div>
      </div>
    </section>
  );
}
