import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Me } from "../src/api/types";
import { accountStore, isStaff, refreshAccount } from "../src/stores/account";
import { finishReauth, reauthStore, requestReauth, withReauth } from "../src/stores/reauth";
import { fakeBridge } from "./fakeBridge";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const me = (role: Me["role"]): Me => ({
  platform_user_id: "u", email: "a@example.org", created_at: "2026-01-01T00:00:00Z", role, game_profile: null,
});

describe("accountStore", () => {
  it.each([
    ["a Me", () => me("player"), { status: "signedIn", me: me("player") }],
    ["null", () => null, { status: "signedOut" }],
    ["a network failure", () => { throw { code: "network", message: "down" }; }, { status: "offline" }],
  ])("account_me answering %s", async (_, answer, expected) => {
    fakeBridge.on("account_me", answer);
    refreshAccount();
    await flush();
    expect(accountStore.get()).toEqual(expected);
  });

  it.each([
    ["player", false],
    ["moderator", true],
    ["admin", true],
  ] as const)("isStaff of a %s is %s", (role, expected) => {
    expect(isStaff(me(role))).toBe(expected);
  });

  it("isStaff of nobody is false", () => expect(isStaff(null)).toBe(false));
});

describe("serverStatusStore", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("checks at once for the first listener, every 30 s after, and keeps the last state for the next", async () => {
    vi.resetModules();
    const { serverStatusStore } = await import("../src/stores/serverStatus");
    const health = { state: "online", url: "https://api.example.org", latencyMs: 12, error: null };
    fakeBridge.answer("server_status", health);
    const heard = vi.fn();
    const stop = serverStatusStore.subscribe(heard);
    expect(fakeBridge.callsOf("server_status")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(serverStatusStore.get()).toEqual(health);
    expect(heard).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(fakeBridge.callsOf("server_status")).toHaveLength(2);
    stop();
    await vi.advanceTimersByTimeAsync(90_000);
    expect(fakeBridge.callsOf("server_status")).toHaveLength(2);

    const again = serverStatusStore.subscribe(() => undefined);
    expect(serverStatusStore.get()).toEqual(health);
    expect(fakeBridge.callsOf("server_status")).toHaveLength(3);
    again();
  });

  it("runs one check at a time and turns a failure into offline with the last url", async () => {
    vi.resetModules();
    const { checkServerStatus, serverStatusStore } = await import("../src/stores/serverStatus");
    fakeBridge.answer("server_status", { state: "online", url: "https://api.example.org", latencyMs: 5, error: null });
    checkServerStatus();
    await vi.advanceTimersByTimeAsync(0);
    let fail: (error: unknown) => void = () => undefined;
    fakeBridge.on("server_status", () => new Promise((_, reject) => (fail = reject)));
    checkServerStatus();
    checkServerStatus();
    expect(fakeBridge.callsOf("server_status")).toHaveLength(2);
    fail("connection refused");
    await vi.advanceTimersByTimeAsync(0);
    expect(serverStatusStore.get()).toEqual({ state: "offline", url: "https://api.example.org", latencyMs: null, error: "connection refused" });
  });
});

describe("withReauth", () => {
  const reauthRequired = { code: "reauth_required", message: "fresh password needed" };

  function operationFailingFirst(then: () => Promise<string>) {
    let runs = 0;
    const operation = vi.fn(() => (++runs === 1 ? Promise.reject(reauthRequired) : then()));
    return operation;
  }

  it("repeats the operation once after the dialog confirms", async () => {
    const operation = operationFailingFirst(() => Promise.resolve("done"));
    const result = withReauth(operation);
    await flush();
    expect(reauthStore.get().pending).not.toBeNull();
    finishReauth(true);
    await expect(result).resolves.toBe("done");
    expect(operation).toHaveBeenCalledTimes(2);
    expect(reauthStore.get().pending).toBeNull();
  });

  it("rejects with the first error after Cancel", async () => {
    const operation = operationFailingFirst(() => Promise.resolve("done"));
    const result = withReauth(operation);
    await flush();
    finishReauth(false);
    await expect(result).rejects.toBe(reauthRequired);
    expect(operation).toHaveBeenCalledOnce();
  });

  it("passes a second reauth_required and any other failure on unchanged", async () => {
    const second = { code: "reauth_required", message: "again" };
    const twice = withReauth(operationFailingFirst(() => Promise.reject(second)));
    await flush();
    finishReauth(true);
    await expect(twice).rejects.toBe(second);

    const forbidden = { code: "forbidden", message: "no" };
    await expect(withReauth(() => Promise.reject(forbidden))).rejects.toBe(forbidden);
    expect(reauthStore.get().pending).toBeNull();
  });

  it("a second request cancels the first, and the dialog serves the second", async () => {
    const first = requestReauth();
    const second = requestReauth();
    await expect(first).resolves.toBe(false);
    expect(reauthStore.get().pending).not.toBeNull();
    finishReauth(true);
    await expect(second).resolves.toBe(true);
  });
});
