import { Component, type ComponentChild } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { texts } from "../i18n/texts";
import { gameStore } from "../stores/game";
import type { LogChunk } from "../stores/logLines";
import { useStore } from "../stores/store";
import { Notice } from "../theme/Notice";

// While lines stream the view sits at the end: only these last chunks need rows at once.
const chunksDrawnAtEnd = 2;
const lineHeightPx = 20;

interface RowsProps extends LogChunk {
  atEnd: boolean;
}

/**
 * One chunk's rows, in a box of its own. The part of a chunk that a log list holds never changes,
 * so rows with the same bounds stay as drawn. A chunk that has not come near the view yet holds
 * only its height: a chatty game's thousands of lines a frame make rows for what can be seen.
 */
class LogRows extends Component<RowsProps, { seen: boolean }> {
  override state = { seen: false };
  #watching: IntersectionObserver | null = null;

  static getDerivedStateFromProps(props: RowsProps, state: { seen: boolean }) {
    return props.atEnd && !state.seen ? { seen: true } : null;
  }

  override shouldComponentUpdate(next: RowsProps, nextState: { seen: boolean }): boolean {
    const { lines, from, to, atEnd } = this.props;
    return next.lines !== lines || next.from !== from || next.to !== to || next.atEnd !== atEnd ||
      nextState.seen !== this.state.seen;
  }

  override componentDidMount(): void {
    this.#watch();
  }

  override componentDidUpdate(): void {
    this.#watch();
  }

  override componentWillUnmount(): void {
    this.#watching?.disconnect();
  }

  #drawn(): boolean {
    return this.state.seen || typeof IntersectionObserver === "undefined";
  }

  #watch(): void {
    if (this.#drawn() || this.#watching || !(this.base instanceof Element)) return;
    this.#watching = new IntersectionObserver((entries) => {
      if (!entries.some((entry) => entry.isIntersecting)) return;
      this.#watching?.disconnect();
      this.#watching = null;
      this.setState({ seen: true });
    });
    this.#watching.observe(this.base);
  }

  override render({ lines, from, to }: RowsProps): ComponentChild {
    if (!this.#drawn()) return <div class="log-chunk" style={{ height: `${(to - from) * lineHeightPx}px` }} />;
    const rows: ComponentChild[] = [];
    for (let i = from; i < to; i++) {
      const entry = lines[i]!;
      rows.push(
        <div key={entry.id} class={`log-line${entry.stream === "stderr" ? " text-danger" : ""}`}>
          {entry.line}
        </div>,
      );
    }
    return <div class="log-chunk log-rows">{rows}</div>;
  }
}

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
          game.logs.chunks().map((chunk, i, all) => (
            <LogRows key={chunk.lines[0]!.id} {...chunk} atEnd={i >= all.length - chunksDrawnAtEnd} />
          ))
        )}
        <div ref={end} class="log-end" />
      </div>
    </div>
  );
}
