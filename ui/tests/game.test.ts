import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { GameEvent, InstallProgress } from "../src/api/types";
import { frameTimeoutMs } from "../src/stores/frame";
import { createStore, framedNoticeMs, streamingNoticeMs, streamPauseMs } from "../src/stores/store";
import { describeInstallProgress } from "../src/stores/installProgress";
import { logChunkSize, LogLines } from "../src/stores/logLines";
import {
  applyGameEvent,
  gameStore,
  isGameBusy,
  logCapacity,
  startModpackInstall,
  startPlay,
  startRepair,
  type GameState,
} from "../src/stores/game";
import { fakeBridge } from "./fakeBridge";

const initial: GameState = { ...gameStore.get() };
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  gameStore.set({ ...initial });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

describe("describeInstallProgress", () => {
  const files = (done_bytes: number, total_bytes: number): InstallProgress => ({
    stage: "files", total_files: 3500, done_files: 120, total_bytes, done_bytes,
  });
  it.each([
    ["files 1 of 200 bytes rounds 0.5 up", files(1, 200), "Game files 120/3500", 1],
    ["files 1 of 3", files(1, 3), "Game files 120/3500", 33],
    ["files 1 of 2", files(1, 2), "Game files 120/3500", 50],
    ["files without a byte total", files(0, 0), "Game files 120/3500", 100],
    ["java", { stage: "java", done: 15_728_640, total: 52_428_800 }, "Downloading Java 15/50 MB", 30],
    ["java without a total", { stage: "java", done: 0, total: 0 }, "Downloading Java 0/0 MB", null],
    ["processors", { stage: "processors", done: 3, total: 12 }, "Installing the loader 3/12", 25],
    ["processors without a total", { stage: "processors", done: 0, total: 0 }, "Installing the loader 0/0", null],
    ["metadata", { stage: "metadata" }, "Checking version…", null],
    ["natives", { stage: "natives" }, "Unpacking natives…", null],
    ["done", { stage: "done" }, "Starting the game…", 100],
  ] as [string, InstallProgress, string, number | null][])("%s", (_, progress, label, percent) => {
    expect(describeInstallProgress(progress)).toEqual({ label, percent });
  });

  it("changes nothing for an unknown stage", () => {
    expect(describeInstallProgress({ stage: "unpacking" } as unknown as InstallProgress)).toBeNull();
    gameStore.update({ label: "before", percent: 7 });
    applyGameEvent({ event: "install", data: { stage: "unpacking" } as unknown as InstallProgress });
    expect(gameStore.get()).toMatchObject({ label: "before", percent: 7 });
  });
});

describe("game log buffer", () => {
  it("drops the oldest line past 5,000 and keeps ids counting across sessions", () => {
    const line = (n: number) => applyGameEvent({ event: "log", data: { stream: "stdout", line: `line ${n}` } });
    for (let n = 1; n <= logCapacity + 1; n++) line(n);
    const logs = gameStore.get().logs;
    expect(logs).toHaveLength(logCapacity);
    expect(logs.at(0)!.line).toBe("line 2");
    expect(logs.at(-1)!.line).toBe(`line ${logCapacity + 1}`);
    const lastId = logs.at(-1)!.id;

    fakeBridge.answer("play", { code: 0, crashReport: null });
    startPlay({ kind: "version", versionId: "1.21.1" });
    expect(gameStore.get().logs.toArray()).toEqual([]);
    line(1);
    expect(gameStore.get().logs.at(0)!.id).toBe(lastId + 1);
  });
});

describe("log lines between reads", () => {
  const log = (line: string) => applyGameEvent({ event: "log", data: { stream: "stdout", line } });
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["a few", 3],
    ["a full list", logCapacity],
    ["more than twice a full list", 2 * logCapacity + 7],
  ])("%s go into one new list with consecutive ids, entries made only for the kept ones", (_, count) => {
    log("before");
    const firstId = gameStore.get().logs.at(-1)!.id + 1;
    const withAll = vi.spyOn(LogLines.prototype, "withAll");
    for (let n = 0; n < count; n++) log(`line ${n}`);
    const logs = gameStore.get().logs;
    expect(withAll).toHaveBeenCalledOnce();
    const kept = Math.min(count, logCapacity);
    expect(withAll.mock.calls[0]![0]).toHaveLength(kept);
    const shown = logs.toArray().slice(-kept);
    expect(shown.map((entry) => entry.line)).toEqual(Array.from({ length: kept }, (_, i) => `line ${count - kept + i}`));
    expect(shown.map((entry) => entry.id)).toEqual(Array.from({ length: kept }, (_, i) => firstId + count - kept + i));
    expect(logs).toHaveLength(Math.min(count + 1, logCapacity));
  });

  it("keep their order around a status change and go with the session they came in", () => {
    log("one");
    applyGameEvent({ event: "started" });
    log("two");
    expect(gameStore.get()).toMatchObject({ phase: "running" });
    expect(gameStore.get().logs.toArray().map((entry) => entry.line)).toEqual(["one", "two"]);
    gameStore.update({ phase: "exited" });
    log("late");
    fakeBridge.on("play", () => new Promise(() => undefined));
    startPlay({ kind: "version", versionId: "1.21.1" });
    expect(gameStore.get().logs.toArray()).toEqual([]);
  });
});

describe("log notices", () => {
  const afterFrame = () => new Promise((resolve) => setTimeout(resolve, frameTimeoutMs + 50));
  const log = (line: string) => applyGameEvent({ event: "log", data: { stream: "stdout", line } });

  it.each([
    ["lines alone are heard of once, at the next frame", [] as GameEvent[], 0, 1],
    ["lines before a status change are heard of with it, and not again", [{ event: "started" }] as GameEvent[], 1, 1],
  ])("%s", async (_, after, heardAtOnce, heardInAll) => {
    const heard = vi.fn();
    const stop = gameStore.subscribe(heard);
    for (let n = 0; n < 1000; n++) log(`line ${n}`);
    after.forEach(applyGameEvent);
    expect(gameStore.get().logs).toHaveLength(1000);
    expect(heard).toHaveBeenCalledTimes(heardAtOnce);
    await afterFrame();
    expect(heard).toHaveBeenCalledTimes(heardInAll);
    stop();
  });
});

describe("framed changes worked out when read", () => {
  it("wait until the state is read and go in, in order, before any other change", () => {
    const store = createStore({ count: 0, label: "" });
    const increment = vi.fn((state: { count: number }) => ({ count: state.count + 1 }));
    store.updateByFrame(increment);
    store.updateByFrame(increment);
    expect(increment).not.toHaveBeenCalled();
    store.update({ label: "after" });
    expect(increment).toHaveBeenCalledTimes(2);
    expect(store.get()).toEqual({ count: 2, label: "after" });

    store.updateByFrame((state) => ({ label: `${state.label} again` }));
    store.updateByFrame({ count: 7 });
    expect(store.get()).toEqual({ count: 7, label: "after again" });
    store.updateByFrame(increment);
    store.set({ count: 0, label: "reset" });
    expect(increment).toHaveBeenCalledTimes(3);
    expect(store.get()).toEqual({ count: 0, label: "reset" });
  });

  it("are heard of once, at the next frame", async () => {
    const store = createStore({ count: 0 });
    const heard = vi.fn(() => store.get().count);
    store.subscribe(heard);
    for (let n = 0; n < 100; n++) store.updateByFrame((state) => ({ count: state.count + 1 }));
    expect(heard).not.toHaveBeenCalled();
    await new Promise((resolve) => setTimeout(resolve, frameTimeoutMs + 50));
    expect(heard).toHaveBeenCalledOnce();
    expect(heard).toHaveReturnedWith(100);
  });
});

describe("log notices over time", () => {
  afterEach(() => vi.useRealTimers());

  it("come at most once in 100 ms, however many lines come between", async () => {
    // The clock stays real: time passes only for the timers, so none of it goes by unseen.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    const heard = vi.fn();
    const stop = gameStore.subscribe(heard);
    const log = (line: string) => applyGameEvent({ event: "log", data: { stream: "stdout", line } });
    log("first");
    await vi.advanceTimersByTimeAsync(framedNoticeMs + frameTimeoutMs);
    expect(heard).toHaveBeenCalledTimes(1);
    log("second");
    log("third");
    // A frame comes every 16 ms; the notice waits for the first one 100 ms after the last notice.
    await vi.advanceTimersByTimeAsync(50);
    expect(heard).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(framedNoticeMs + frameTimeoutMs);
    expect(heard).toHaveBeenCalledTimes(2);
    expect(gameStore.get().logs.toArray().map((entry) => entry.line)).toEqual(["first", "second", "third"]);
    stop();
  });
});

describe("log notices while lines stream", () => {
  const frameMs = 16; // the fake timers' frame
  let game: typeof import("../src/stores/game");
  const log = (line: string) => game.applyGameEvent({ event: "log", data: { stream: "stdout", line } });
  let heard: { at: number; last: string | undefined }[] = [];
  let stop = () => {};
  beforeEach(async () => {
    // A store of its own, which has told its listeners nothing yet, on a clock that moves with the timers.
    vi.resetModules();
    game = await import("../src/stores/game");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance"] });
    heard = [];
    const { gameStore } = game;
    stop = gameStore.subscribe(() => heard.push({ at: performance.now(), last: gameStore.get().logs.at(-1)?.line }));
  });
  afterEach(() => {
    stop();
    vi.useRealTimers();
  });

  it.each([1, 1000])("%i lines in one delivery to a quiet log are heard of at the next frame", async (count) => {
    for (let n = 0; n < count; n++) log(`line ${n}`);
    await vi.advanceTimersByTimeAsync(frameMs);
    expect(heard.map(({ last }) => last)).toEqual([`line ${count - 1}`]);
  });

  it("are heard of at most once in 250 ms while deliveries come every frame, and at once after they pause", async () => {
    let sent = 0;
    let lastSentAt = 0;
    const deliverForAFrame = async () => {
      for (let n = 0; n < 100; n++) log(`line ${sent++}`);
      lastSentAt = performance.now();
      await vi.advanceTimersByTimeAsync(frameMs);
    };
    for (let frame = 0; frame < 60; frame++) await deliverForAFrame();
    expect(heard.length).toBeGreaterThanOrEqual(3);
    expect(heard.length).toBeLessThanOrEqual(1 + Math.ceil((60 * frameMs) / streamingNoticeMs));
    expect(heard.slice(1).map(({ at }, i) => at - heard[i]!.at >= streamingNoticeMs)).not.toContain(false);
    // Whoever reads the store between notices finds every line so far.
    expect(game.gameStore.get().logs.at(-1)!.line).toBe(`line ${sent - 1}`);

    // The lines stop 100 ms after a notice: the next one comes with the pause, not a full interval later.
    const told = heard.length;
    while (heard.length === told) await deliverForAFrame();
    while (performance.now() < heard.at(-1)!.at + framedNoticeMs) await deliverForAFrame();
    await vi.advanceTimersByTimeAsync(streamingNoticeMs);
    expect(heard).toHaveLength(told + 2);
    expect(heard.at(-1)!.last).toBe(`line ${sent - 1}`);
    expect(heard.at(-1)!.at - lastSentAt).toBeLessThanOrEqual(streamPauseMs + 2 * frameMs);
    expect(heard.at(-1)!.at - heard.at(-2)!.at).toBeLessThan(streamingNoticeMs);
    expect(game.gameStore.get().logs.toArray().map(({ line }) => line))
      .toEqual(Array.from({ length: logCapacity }, (_, i) => `line ${sent - logCapacity + i}`));
  });
});

describe("log lines", () => {
  const entry = (id: number) => ({ id, stream: "stdout" as const, line: `line ${id}` });
  const appended = (list: LogLines, from: number, count: number) => {
    for (let id = from; id < from + count; id++) list = list.withAll([entry(id)]);
    return list;
  };
  const ids = (list: LogLines) => list.toArray().map((e) => e.id);
  const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);

  it.each([1, logChunkSize, logChunkSize + 1, logCapacity, logCapacity + 1, logCapacity + logChunkSize - 1,
    logCapacity + logChunkSize, 3 * logCapacity + 7])("after %i lines holds the newest 5,000 in order", (count) => {
    const list = appended(new LogLines(logCapacity), 0, count);
    const first = Math.max(0, count - logCapacity);
    expect(ids(list)).toEqual(range(first, count));
    expect(list).toHaveLength(count - first);
    const probes = [0, logChunkSize - 1, logChunkSize, list.length - 1, -1, -list.length];
    expect(probes.map((i) => list.at(i)?.id)).toEqual(probes.map((i) => ids(list).at(i)));
    expect([list.at(list.length), list.at(-list.length - 1), list.at(0.5)]).toEqual([undefined, undefined, undefined]);
  });

  it.each([
    ["nothing", 10, 0],
    ["lines within the newest chunk", 10, 20],
    ["lines across chunks", 100, 3 * logChunkSize],
    ["lines up to a full list", 0, logCapacity],
    ["lines past a full list", logCapacity - 10, 20],
    ["more than a full list at once", 300, 2 * logCapacity + 3],
  ])("withAll of %s holds the newest 5,000 in order and leaves the list it started from", (_, before, count) => {
    const start = appended(new LogLines(logCapacity), 0, before);
    const list = start.withAll(range(before, before + count).map(entry));
    const total = before + count;
    expect(ids(list)).toEqual(range(Math.max(0, total - logCapacity), total));
    expect(list.at(-1)?.id).toBe(total > 0 ? total - 1 : undefined);
    expect(ids(start)).toEqual(range(0, before));
    for (const chunk of list.chunks()) {
      expect(chunk.from).toBeLessThan(chunk.to);
      expect(chunk.to).toBeLessThanOrEqual(Math.min(chunk.lines.length, logChunkSize));
    }
    expect(ids(start.withAll([entry(9999)]))).toEqual([...range(before > logCapacity - 1 ? before - logCapacity + 1 : 0, before), 9999]);
  });

  it("keeps what an earlier list holds while later lists go on from it or from each other", () => {
    const earlier = appended(new LogLines(300), 0, 200);
    const later = appended(earlier, 200, 250);
    const branch = appended(earlier, 1000, 3);
    expect(ids(earlier)).toEqual(range(0, 200));
    expect(ids(later)).toEqual(range(150, 450));
    expect(ids(branch)).toEqual([...range(0, 200), 1000, 1001, 1002]);
    expect(ids(appended(later, 450, 1))).toEqual(range(151, 451));
  });

  it("hands the renderer the same chunk with the same bounds until its part changes", () => {
    const before = appended(new LogLines(logCapacity), 0, 3 * logChunkSize + 5);
    const after = appended(before, 3 * logChunkSize + 5, 10);
    const [, middle] = before.chunks();
    expect(after.chunks()[1]).toEqual(middle);
    expect(after.chunks()[1]!.lines).toBe(middle!.lines);
    expect(after.chunks().at(-1)).toMatchObject({ from: 0, to: 15 });
  });
});

describe("startPlay", () => {
  it.each([
    [{ code: 0, crashReport: null }, "Ready to play"],
    [{ code: null, crashReport: null }, "Ready to play"],
    [{ code: 137, crashReport: null }, "Game crashed (137)"],
  ])("ends in phase exited for %j with its label", async (exit, label) => {
    fakeBridge.answer("play", exit);
    const onDone = vi.fn();
    startPlay({ kind: "version", versionId: "1.21.1" }, onDone);
    expect(gameStore.get()).toMatchObject({ phase: "installing", title: "1.21.1", label: "Checking version…" });
    await flush();
    expect(gameStore.get()).toMatchObject({ phase: "exited", exit, label, percent: null });
    expect(onDone).toHaveBeenCalledOnce();
  });

  it("follows the channel's events and ignores its exited message", async () => {
    let finish: (exit: unknown) => void = () => undefined;
    fakeBridge.on("play_server", () => new Promise((resolve) => (finish = resolve)));
    startPlay({ kind: "server", slug: "quillmarsh", title: "Quillmarsh" });
    const channel = fakeBridge.channels[0]!;
    channel.send({ event: "install", data: { stage: "done" } });
    expect(gameStore.get()).toMatchObject({ phase: "installing", label: "Starting the game…", percent: 100 });
    channel.send({ event: "started" });
    expect(gameStore.get()).toMatchObject({ phase: "running", label: "Game is running", percent: null });
    expect(isGameBusy(gameStore.get())).toBe(true);
    channel.send({ event: "exited", data: { code: 1, crashReport: null } });
    expect(gameStore.get().phase).toBe("running");
    finish({ code: 0, crashReport: null });
    await flush();
    expect(gameStore.get()).toMatchObject({ phase: "exited", title: "Quillmarsh" });
    expect(fakeBridge.callsOf("play_server")[0].slug).toBe("quillmarsh");
  });

  it("refuses while busy: no call, no onDone, and a modpack install resolves null", async () => {
    fakeBridge.on("play_instance", () => new Promise(() => undefined));
    startPlay({ kind: "instance", instanceId: "my-world", title: "My World" });
    const onDone = vi.fn();
    startPlay({ kind: "version", versionId: "1.21.1" }, onDone);
    startRepair("my-world", "My World");
    await expect(startModpackInstall("survival", "1.0.0", null, "Survival")).resolves.toBeNull();
    await flush();
    expect(fakeBridge.calls.map((c) => c.command)).toEqual(["play_instance"]);
    expect(onDone).not.toHaveBeenCalled();
  });

  it("records a failure as phase error, keeping the logs received so far", async () => {
    let fail: (error: unknown) => void = () => undefined;
    fakeBridge.on("play", () => new Promise((_, reject) => (fail = reject)));
    const onDone = vi.fn();
    startPlay({ kind: "version", versionId: "1.21.1" }, onDone);
    fakeBridge.channels[0]!.send({ event: "log", data: { stream: "stderr", line: "boom" } });
    fail({ code: "launcher_too_old", message: "this launcher is too old, update it to play" });
    await flush();
    expect(gameStore.get()).toMatchObject({
      phase: "error",
      label: "This launcher is too old. Update it to play.",
      error: "This launcher is too old. Update it to play.",
    });
    expect(gameStore.get().logs.toArray().map((l) => l.line)).toEqual(["boom"]);
    expect(onDone).toHaveBeenCalledOnce();
  });
});

describe("repair and modpack install", () => {
  it("a repair ends idle with Files checked and keeps its session's logs", async () => {
    fakeBridge.answer("repair_instance", null);
    startRepair("my-world", "My World");
    fakeBridge.channels[0]!.send({ event: "log", data: { stream: "stdout", line: "checked" } });
    await flush();
    expect(gameStore.get()).toMatchObject({ phase: "idle", label: "Files checked", title: "My World" });
    expect(gameStore.get().logs).toHaveLength(1);
  });

  it("a modpack install resolves with the instance, or null after recording a failure", async () => {
    const instance = { id: "survival", name: "Survival" };
    fakeBridge.answer("install_modpack", instance);
    await expect(startModpackInstall("survival", "1.0.0", null, "Survival")).resolves.toEqual(instance);
    expect(gameStore.get()).toMatchObject({ phase: "idle", label: "Modpack installed" });

    fakeBridge.fail("install_modpack", { code: "manifest_key", message: "no key" });
    await expect(startModpackInstall("survival", "1.0.0", "survival", "Survival")).resolves.toBeNull();
    expect(gameStore.get()).toMatchObject({ phase: "error", label: "This launcher can't verify modpacks. Please update the launcher." });
  });
});
