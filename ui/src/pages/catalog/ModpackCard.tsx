import { Download, Package } from "lucide-preact";
import type { Instance, Modpack } from "../../api/types";
import { formatText, texts } from "../../i18n/texts";
import { navigate } from "../../router/hash";
import { gameStore, isGameBusy, startModpackInstall } from "../../stores/game";
import { useStore } from "../../stores/store";
import { badgeStyle, loaderBadgeStyle } from "../../theme/styles";
import { loaderLabel } from "../../theme/loaderLabel";
import { cardState } from "./catalog";

export function ModpackCard(props: { modpack: Modpack; installed: Instance | null; changed: () => void }) {
  const { modpack, installed } = props;
  const busy = isGameBusy(useStore(gameStore));
  const latest = modpack.latest;
  const state = cardState(modpack, installed);

  const install = async () => {
    if (!latest) return;
    const result = await startModpackInstall(modpack.slug, latest.version, installed?.id ?? null, modpack.name);
    if (result) props.changed();
  };

  return (
    <article class="panel catalog-card">
      {modpack.image_url ? (
        <img class="catalog-cover" src={modpack.image_url} alt="" loading="lazy" referrerpolicy="no-referrer" />
      ) : (
        <div class="catalog-cover cover-fill" aria-hidden="true">
          <Package size={40} />
        </div>
      )}
      <div class="catalog-body">
        <h2 class="catalog-name">{modpack.name}</h2>
        {latest ? (
          <div class="catalog-badges">
            <span class={badgeStyle("muted")}>{latest.minecraft_version}</span>
            <span class={loaderBadgeStyle(latest.loader.kind)}>{loaderLabel(latest.loader)}</span>
            <span class={badgeStyle("muted")}>v{latest.version}</span>
          </div>
        ) : (
          <p class="text-sm text-muted">{texts.catalog.noVersion}</p>
        )}
        <p class="catalog-description">{modpack.description}</p>
        {latest && latest.changelog !== "" && state !== "upToDate" && (
          <details class="catalog-changelog">
            <summary>{texts.catalog.changelog}</summary>
            <p>{latest.changelog}</p>
          </details>
        )}
        {state === "upToDate" ? (
          <button type="button" class="catalog-action catalog-open" onClick={() => navigate("/library")}>
            {texts.catalog.upToDate} · {texts.catalog.open}
          </button>
        ) : (
          <button type="button" class="catalog-action catalog-install" disabled={!latest || busy} onClick={install}>
            <Download size={16} aria-hidden="true" />
            {state === "update" ? formatText(texts.catalog.update, { version: latest!.version }) : texts.catalog.install}
          </button>
        )}
      </div>
    </article>
  );
}
