import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { Send } from "lucide-preact";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { GameServer } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { withReauth } from "../../../stores/reauth";
import { Notice } from "../../../theme/Notice";
import { appendEntry, pushHistory, quickCommands, stripFormattingCodes, type ConsoleEntry, type ConsoleEntryKind } from "./consoleLog";

export function StaffConsolePage() {
  const [servers, setServers] = useState<GameServer[] | null>(null);
  const [slug, setSlug] = useState("");
  const [line, setLine] = useState("");
  const [entries, setEntries] = useState<ConsoleEntry[]>([]);
  const [busy, setBusy] = useState(false);
  const [history, setHistory] = useState<string[]>([]);
  const [historyIndex, setHistoryIndex] = useState(-1);
  const [loadError, setLoadError] = useState<string | null>(null);
  const nextId = useRef(0);
  const sending = useRef(false);
  const output = useRef<HTMLDivElement>(null);

  useEffect(() => {
    commandApi.staffServers().then(
      (list) => {
        setServers(list);
        setSlug((current) => current || (list[0]?.slug ?? ""));
      },
      (failure) => setLoadError(describeError(failure)),
    );
  }, []);

  useLayoutEffect(() => {
    output.current?.lastElementChild?.scrollIntoView?.({ block: "end" });
  }, [entries]);

  const append = (kind: ConsoleEntryKind, text: string) => setEntries((list) => appendEntry(list, { id: nextId.current++, kind, text }));

  const send = async (text: string) => {
    const command = text.trim();
    if (command === "" || slug === "" || sending.current) return;
    sending.current = true;
    setBusy(true);
    append("command", command);
    setHistory((list) => pushHistory(list, command));
    setHistoryIndex(-1);
    setLine("");
    try {
      const answer = await withReauth(() => commandApi.staffRcon(slug, command));
      const shown = stripFormattingCodes(answer.response);
      append("answer", shown === "" ? texts.staff.console.noAnswer : shown);
    } catch (failure) {
      append("error", describeError(failure));
    } finally {
      sending.current = false;
      setBusy(false);
    }
  };

  const browse = (event: KeyboardEvent) => {
    if (event.key === "ArrowUp" && history.length > 0) {
      event.preventDefault();
      const index = Math.min(historyIndex + 1, history.length - 1);
      setHistoryIndex(index);
      setLine(history[index]!);
    } else if (event.key === "ArrowDown" && historyIndex >= 0) {
      event.preventDefault();
      const index = historyIndex - 1;
      setHistoryIndex(index);
      setLine(index < 0 ? "" : history[index]!);
    }
  };

  if (loadError) return <Notice text={loadError} />;
  if (servers?.length === 0) return <p class="panel-14 text-sm text-muted">{texts.staff.console.noServers}</p>;
  const noServer = slug === "";
  return (
    <div class="staff-column">
      <div class="staff-row staff-wrap text-sm">
        <label class="staff-inline">
          {texts.staff.console.server}
          <select class="staff-console-select" value={slug} onChange={(e) => setSlug(e.currentTarget.value)}>
            {(servers ?? []).map((server) => (
              <option key={server.slug} value={server.slug}>
                {server.name} ({server.address})
              </option>
            ))}
          </select>
        </label>
        <span class="text-muted">{texts.staff.console.quick}:</span>
        {quickCommands.map((quick) => (
          <button key={quick} type="button" class="staff-quick" disabled={busy || noServer} onClick={() => void send(quick)}>
            {quick}
          </button>
        ))}
        <button type="button" class="staff-clear text-muted" onClick={() => setEntries([])}>
          {texts.staff.console.clear}
        </button>
      </div>
      <div ref={output} class="staff-console-output" role="log" aria-live="polite">
        {entries.length === 0 ? (
          <p class="text-subtle">{texts.staff.console.empty}</p>
        ) : (
          entries.map((entry) => (
            <div key={entry.id} class={`staff-console-entry ${entry.kind}`}>
              {entry.kind === "command" ? `> ${entry.text}` : entry.text}
            </div>
          ))
        )}
      </div>
      <form
        class="staff-row"
        onSubmit={(e) => {
          e.preventDefault();
          void send(line);
        }}
      >
        <input
          class="staff-console-input"
          placeholder={texts.staff.console.placeholder}
          aria-label={texts.staff.console.placeholder}
          maxLength={1000}
          spellcheck={false}
          autoComplete="off"
          value={line}
          onInput={(e) => setLine(e.currentTarget.value)}
          onKeyDown={browse}
        />
        <button type="submit" class="staff-console-send" disabled={busy || line.trim() === "" || noServer}>
          <Send size={16} aria-hidden="true" />
          {texts.staff.console.send}
        </button>
      </form>
    </div>
  );
}
