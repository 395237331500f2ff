import { useEffect, useRef } from "preact/hooks";
import { texts } from "../i18n/texts";
import { gameStore } from "../stores/game";
import { useStore } from "../stores/store";
import { Notice } from "../theme/Notice";

export function GameLogPage() {
  const game = useStore(gameStore);
  const end = useRef<HTMLDivElement>(null);
  const lastId = game.logs.at(-1)?.id;

  // Keyed on the newest line's id, so a full buffer that drops its oldest line still scrolls.
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: "end" });
  }, [lastId]);

  return (
    <div class="game-log">
      <h1 class="page-heading">{texts.logs.title}</h1>
      {game.exit && (
        <p class="text-sm text-muted">
          {texts.logs.exitCode}: <code class="log-code">{game.exit.code ?? "—"}</code>
          {game.exit.crashReport && (
            <>
              {" · "}
              {texts.logs.crashReport}: <code class="log-code text-danger break-any">{game.exit.crashReport}</code>
            </>
          )}
        </p>
      )}
      {game.error && <Notice text={game.error} />}
      <div class="log-box selectable">
        {game.logs.length === 0 ? (
          <span class="text-muted">{texts.logs.empty}</span>
        ) : (
          game.logs.map((entry) => (
            <div key={entry.id} class={`log-line${entry.stream === "stderr" ? " text-danger" : ""}`}>
              {entry.line}
            </div>
          ))
        )}
        <div ref={end} class="log-end" />
      </div>
    </div>
  );
}
