import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeCommandApi } from "../src/api/commands";
import { previewBackend } from "../src/preview/backend";
import { previewData, resetPreviewData } from "../src/preview/data";

const api = makeCommandApi(previewBackend());

beforeEach(resetPreviewData);
afterEach(() => vi.useRealTimers());

describe("preview fixed answers", () => {
  const session = { id: "s1", device_name: "Quillmarsh Launcher (windows)", created_at: "2026-12-20T08:30:00.000Z", last_used_at: "2026-12-20T08:30:00.000Z" };
  const table: [name: string, call: () => Promise<unknown>, expected: unknown][] = [
    ["appInfo", () => api.appInfo(), { launcherVersion: "dev", coreVersion: "dev", dataDir: null, os: "browser", arch: "n/a" }],
    ["offlineUuid", () => api.offlineUuid("Alex_2"), { nickname: "Alex_2", offlineUuid: "00000000-0000-3000-8000-000000000000" }],
    ["serverStatus", () => api.serverStatus(), { state: "online", url: "https://api.example.org", latencyMs: 42, error: null }],
    ["launcherUpdate", () => api.launcherUpdate(), { status: "upToDate", current: "dev", latest: "dev", min: "dev" }],
    ["selfUpdateCheck", () => api.selfUpdateCheck(), null],
    ["serverLocal", () => api.serverLocal("quillmarsh"), { instanceId: null, installedVersion: null }],
    ["staffRcon list", () => api.staffRcon("quillmarsh", "list"), { command: "list", response: "There are 0 of a max of 50 players online: " }],
    ["staffRcon other", () => api.staffRcon("quillmarsh", "list all"), { command: "list all", response: "Unknown command" }],
    ["accountSessions", () => api.accountSessions(), [session]],
    [
      "accountHistory",
      () => api.accountHistory(),
      { sign_ins: [{ success: true, ip: "127.0.0.1", device_name: "Quillmarsh Launcher (windows)", created_at: session.created_at }], nicknames: [] },
    ],
    ["shopLedger", () => api.shopLedger(null, 20), []],
    ["shopOrders", () => api.shopOrders(), []],
    [
      "listMods",
      () => api.listMods("any"),
      [
        { fileName: "sodium-fabric-0.6.0.jar", enabled: true, size: 1_200_000 },
        { fileName: "iris-1.8.0.jar", enabled: false, size: 2_400_000 },
      ],
    ],
    ["staffGrant to everyone", () => api.staffGrant({ to: "everyone", amount: 5, note: "n" }), { accounts: 42 }],
    ["staffGrant to moderators", () => api.staffGrant({ to: "moderators", amount: 5, note: "n" }), { accounts: 42 }],
    ["staffGrant to two users", () => api.staffGrant({ to: "users", user_ids: ["a", "b"], amount: 5, note: "n" }), { accounts: 2 }],
    ["staffGrant to no users", () => api.staffGrant({ to: "users", amount: 5, note: "n" }), { accounts: 0 }],
  ];

  it.each(table)("%s", async (_name, call, expected) => {
    vi.useFakeTimers({ toFake: ["Date"], now: new Date(session.created_at) });
    await expect(call()).resolves.toEqual(expected);
  });

  it("lists four releases newest first, snapshots or not", async () => {
    const ids = ["26.4", "1.21.4", "1.21.1", "1.20.1"];
    for (const snapshots of [false, true]) {
      const versions = await api.minecraftVersions(snapshots);
      expect(versions.map((v) => v.id)).toEqual(ids);
      expect(versions.every((v) => v.kind === "release")).toBe(true);
      expect(versions[0]!.releaseTime).toBe("2026-12-01T10:00:00+00:00");
    }
  });

  it.each([
    ["quilt", "26.4", []],
    ["neoForge", "26.1", []],
    ["fabric", "26.4", ["0.16.9", "0.16.8"]],
    ["fabric", "1.21.1", ["0.16.9", "0.16.8"]],
    ["forge", "1.20.1", ["0.28.0-beta.1", "0.27.1"]],
    ["forge", "26.4", ["0.28.0-beta.1", "0.27.1"]],
    ["quilt", "1.21.1", ["0.28.0-beta.1", "0.27.1"]],
  ] as const)("loaderVersions %s %s", async (loader, game, expected) => {
    const offered = await api.loaderVersions(loader, game);
    expect(offered.map((v) => v.version)).toEqual(expected);
    expect(offered.map((v) => v.stable)).toEqual(expected.map((v) => !v.includes("beta")));
  });

  it("offers a TOTP secret and an otpauth address that carries it", async () => {
    const setup = await api.accountTotpSetup();
    expect(setup.secret).toMatch(/^[A-Z2-7]{16}$/);
    expect(setup.qr_svg).toBeNull();
    const address = new URL(setup.otpauth_url);
    expect(address.protocol).toBe("otpauth:");
    expect(address.host).toBe("totp");
    expect(decodeURIComponent(address.pathname)).toBe("/Quillmarsh:preview");
    expect(address.searchParams.get("secret")).toBe(setup.secret);
    expect(address.searchParams.get("issuer")).toBe("Quillmarsh");
  });

  it("gives the staff the same sample balance, whatever the player's own balance", async () => {
    await api.shopClaimDaily();
    const balance = await api.staffUserBalance("someone-else");
    expect(balance).toMatchObject({ balance: 120, coins: 120, gems: 15, ledger: [], orders: [] });
    expect(balance.entitlements.map((e) => e.product_slug)).toEqual(["vip-30"]);
  });

  it("counts registrations over the 14 UTC days ending today, oldest first", async () => {
    vi.useFakeTimers({ toFake: ["Date"], now: new Date("2027-01-03T23:30:00-02:00") });
    const stats = await api.staffStats();
    expect(stats).toMatchObject({ users_total: 128, banned_now: 2, active_7d: 41, orders_30d: 17, coins_spent_30d: 5400 });
    expect(stats.registrations.map((d) => d.count)).toEqual([3, 5, 2, 8, 6, 4, 9, 12, 7, 5, 6, 10, 8, 11]);
    expect(stats.registrations[0]!.day).toBe("2026-12-22");
    expect(stats.registrations.at(-1)!.day).toBe("2027-01-04");
    expect(new Set(stats.registrations.map((d) => d.day)).size).toBe(14);
  });

  it.each([
    ["accountRevokeSession", () => api.accountRevokeSession("s1")],
    ["accountSendEmailCode", () => api.accountSendEmailCode()],
    ["accountForgotPassword", () => api.accountForgotPassword("a@example.org")],
    ["accountResetPassword", () => api.accountResetPassword("a@example.org", "1", "pw")],
    ["accountReauth", () => api.accountReauth("pw", null)],
    ["staffRevokeUserSessions", () => api.staffRevokeUserSessions("u")],
    ["setModEnabled", () => api.setModEnabled("a", "iris-1.8.0.jar", true)],
  ])("%s answers nothing and changes nothing", async (_name, call) => {
    const before = structuredClone(previewData);
    await expect(call()).resolves.toBeNull();
    expect(previewData).toEqual(before);
  });
});

describe("preview reads of the sample data", () => {
  it("starts signed out with the default settings and no instances", async () => {
    await expect(api.accountMe()).resolves.toBeNull();
    await expect(api.getSettings()).resolves.toEqual({ nickname: "", memoryMb: 4096, concurrency: 8, lastVersion: null, proxyMode: "system", proxyUrl: "" });
    await expect(api.listInstances()).resolves.toEqual([]);
  });

  it("shows the shop only what is on sale, and the staff everything", async () => {
    await api.staffSaveProduct(null, { slug: "old-hat", name: "Old hat", commands: [], active: false });
    await api.staffSaveCoinPack({ tebex_package_id: "6000009", name: "Gone", coins: 1, price_label: "€1", active: false });
    expect((await api.shopProducts()).map((p) => p.slug)).toEqual(["vip-30", "lantern-hat", "trail-sparks", "starter-kit"]);
    expect((await api.staffProducts()).map((p) => p.slug)).toEqual(["vip-30", "lantern-hat", "trail-sparks", "starter-kit", "old-hat"]);
    expect((await api.shopCoinPacks()).map((p) => p.id)).toEqual(["p1", "p2"]);
    expect(await api.staffCoinPacks()).toHaveLength(3);
  });

  it("hands out copies, so a screen that edits its answer changes nothing behind it", async () => {
    const settings = await api.getSettings();
    settings.nickname = "changed";
    const balance = await api.shopBalance();
    balance.coins = 0;
    const [product] = await api.shopProducts();
    product!.name = "changed";
    const [news] = await api.news(10, 0);
    news!.title = "changed";
    expect((await api.getSettings()).nickname).toBe("");
    expect((await api.shopBalance()).coins).toBe(120);
    expect((await api.shopProducts())[0]!.name).toBe("VIP, 30 days");
    expect((await api.news(10, 0))[0]!.title).toBe("Welcome to Quillmarsh");
  });

  it("lists the sample server, modpack and entitlement for players and staff alike", async () => {
    for (const servers of [await api.servers(), await api.staffServers()]) {
      expect(servers).toHaveLength(1);
      expect(servers[0]).toMatchObject({ slug: "quillmarsh", modpack: { slug: "quillmarsh", version: "1.0.0" }, status: { online: true, players: 7, max_players: 50 } });
    }
    for (const modpacks of [await api.modpacks(), await api.staffModpacks()]) {
      expect(modpacks.map((m) => [m.slug, m.latest?.version, m.versions])).toEqual([["survival", "1.0.0", []]]);
    }
    expect((await api.shopEntitlements()).map((e) => [e.product_slug, e.expires_at])).toEqual([["vip-30", "2026-12-31T12:00:00Z"]]);
  });

  it("pages the news by limit and offset", async () => {
    for (const title of ["B", "C"]) await api.staffCreateNews({ title, body: "x", draft: false, pinned: false, published_at: "2026-01-01T00:00:00Z" });
    const titles = async (limit: number, offset: number) => (await api.staffNews(limit, offset)).map((n) => n.title);
    expect(await titles(2, 0)).toEqual(["C", "B"]);
    expect(await titles(2, 2)).toEqual(["Welcome to Quillmarsh"]);
    expect(await titles(0, 0)).toEqual([]);
    expect((await api.news(1, 1)).map((n) => n.title)).toEqual(["B"]);
  });

  it("reads the audit log as an admin, older than a given id and at most limit long", async () => {
    await api.accountLogin("admin@example.org", "pw");
    const ids = async (before: number | null, limit: number) => (await api.staffAudit(before, limit)).map((e) => e.id);
    expect(await ids(null, 50)).toEqual([2, 1]);
    expect(await ids(null, 1)).toEqual([2]);
    expect(await ids(2, 50)).toEqual([1]);
    expect(await ids(1, 50)).toEqual([]);
  });
});
