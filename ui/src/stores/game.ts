import { commandApi } from "../api";
import { describeError } from "../api/errors";
import type { GameEvent, GameExit, Instance, LogLine } from "../api/types";
import { texts } from "../i18n/texts";
import { describeInstallProgress } from "./installProgress";
import { LogLines, type LogEntry } from "./logLines";
import { createStore } from "./store";

export type GamePhase = "idle" | "installing" | "running" | "exited" | "error";

export type { LogEntry };

export interface GameState {
  phase: GamePhase;
  title: string | null;
  label: string;
  percent: number | null;
  logs: LogLines;
  exit: GameExit | null;
  error: string | null;
}

export type PlayTarget =
  | { kind: "version"; versionId: string }
  | { kind: "server"; slug: string; title: string }
  | { kind: "instance"; instanceId: string; title: string };

export const logCapacity = 5000;

export const gameStore = createStore<GameState>({
  phase: "idle",
  title: null,
  label: texts.status.idle,
  percent: null,
  logs: new LogLines(logCapacity),
  exit: null,
  error: null,
});

// Row keys for the log view: unique for the page's life, never reset between sessions.
let nextLogId = 0;

// Lines come by the thousand in one delivery: they wait here as they came and go into the list
// together when the state is next read, at the latest at the next frame; only those that the list
// keeps become entries. More than a full list never waits.
let waitingLines: LogLine[] = [];
let delivering = false; // lines came in the task now running
const takeWaitingLines = (state: GameState): Partial<GameState> => {
  const lines = waitingLines;
  waitingLines = [];
  const dropped = Math.max(0, lines.length - logCapacity);
  const first = nextLogId + dropped;
  nextLogId += lines.length;
  const entries = lines.slice(dropped).map(({ stream, line }, i) => ({ id: first + i, stream, line }));
  return { logs: state.logs.withAll(entries) };
};

export function isGameBusy(state: GameState): boolean {
  return state.phase === "installing" || state.phase === "running";
}

export function applyGameEvent(message: GameEvent): void {
  switch (message.event) {
    case "install": {
      const view = describeInstallProgress(message.data);
      if (view) gameStore.update(view);
      return;
    }
    case "started":
      gameStore.update({ phase: "running", label: texts.game.running, percent: null });
      return;
    case "log": {
      waitingLines.push(message.data);
      if (!delivering) {
        // Asked again for each delivery, so that the store sees the lines keep coming.
        delivering = true;
        queueMicrotask(() => (delivering = false));
        gameStore.updateByFrame(takeWaitingLines);
      } else if (waitingLines.length === 1) {
        gameStore.updateByFrame(takeWaitingLines);
      }
      if (waitingLines.length === 2 * logCapacity) {
        nextLogId += logCapacity;
        waitingLines = waitingLines.slice(logCapacity);
      }
      return;
    }
    default:
      // "exited" duplicates the command's own result, which is what ends a session.
      return;
  }
}

function beginSession(title: string): void {
  gameStore.update({
    phase: "installing",
    title,
    label: texts.game.metadata,
    percent: null,
    logs: new LogLines(logCapacity),
    exit: null,
    error: null,
  });
}

function recordFailure(error: unknown): void {
  const text = describeError(error);
  gameStore.update({ phase: "error", error: text, label: text, percent: null });
}

export function exitLabel(exit: GameExit): string {
  return exit.code !== 0 && exit.code !== null ? `${texts.game.crashed} (${exit.code})` : texts.status.idle;
}

function launch(target: PlayTarget): Promise<GameExit> {
  switch (target.kind) {
    case "version":
      return commandApi.play(target.versionId, applyGameEvent);
    case "server":
      return commandApi.playServer(target.slug, applyGameEvent);
    case "instance":
      return commandApi.playInstance(target.instanceId, applyGameEvent);
  }
}

export function startPlay(target: PlayTarget, onDone?: () => void): void {
  if (isGameBusy(gameStore.get())) return;
  beginSession(target.kind === "version" ? target.versionId : target.title);
  launch(target)
    .then(
      (exit) => gameStore.update({ phase: "exited", exit, percent: null, label: exitLabel(exit) }),
      recordFailure,
    )
    .then(() => onDone?.());
}

export function startRepair(instanceId: string, title: string): void {
  if (isGameBusy(gameStore.get())) return;
  beginSession(title);
  commandApi.repairInstance(instanceId, applyGameEvent).then(
    () => gameStore.update({ phase: "idle", percent: null, label: texts.game.repaired }),
    recordFailure,
  );
}

export async function startModpackInstall(
  slug: string,
  version: string,
  instanceId: string | null,
  name: string,
): Promise<Instance | null> {
  if (isGameBusy(gameStore.get())) return null;
  beginSession(name);
  try {
    const installed = await commandApi.installModpack(slug, version, instanceId, name, applyGameEvent);
    gameStore.update({ phase: "idle", percent: null, label: texts.catalog.installed });
    return installed;
  } catch (error) {
    recordFailure(error);
    return null;
  }
}
