import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeCommandApi } from "../src/api/commands";
import type { NewNews } from "../src/api/types";
import { previewBackend } from "../src/preview/backend";
import { previewData, resetPreviewData, sampleNewsId } from "../src/preview/data";

const api = makeCommandApi(previewBackend());
const now = "2026-12-20T08:30:00.000Z";
const uuid4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

beforeEach(() => {
  resetPreviewData();
  vi.useFakeTimers({ toFake: ["Date"], now: new Date(now) });
});
afterEach(() => vi.useRealTimers());

describe("preview sign-in", () => {
  it.each([
    ["admin@example.org", "admin@example.org", "admin", "Player"],
    ["moderator@example.org", "moderator@example.org", "moderator", "Player"],
    ["mod.sam@example.org", "mod.sam@example.org", "moderator", "Player"],
    ["Admin@example.org", "Admin@example.org", "player", "Player"],
    ["Mod@example.org", "Mod@example.org", "player", "Player"],
    ["steve@example.org", "steve@example.org", "player", "Player"],
    ["  admin@example.org ", "admin@example.org", "admin", "Player"],
    ["admin", "player@example.org", "player", "admin"],
    ["moderator", "player@example.org", "player", "moderator"],
  ])("login %j signs in as %s, %s, nickname %s", async (login, email, role, nickname) => {
    const me = await api.accountLogin(login, "any password", "000000");
    expect(me).toEqual({
      platform_user_id: "00000000-0000-4000-8000-000000000001",
      email,
      created_at: now,
      role,
      game_profile: { game_profile_id: "00000000-0000-4000-8000-000000000002", nickname },
    });
    await expect(api.accountMe()).resolves.toEqual(me);
  });

  it("registers with the address and nickname given", async () => {
    const me = await api.accountRegister("mod@example.org", "pw", "Sam");
    expect(me).toMatchObject({ email: "mod@example.org", role: "moderator", game_profile: { nickname: "Sam" } });
  });

  it.each([
    ["accountLogout", () => api.accountLogout()],
    ["accountRevokeAll", () => api.accountRevokeAll()],
  ])("%s signs out", async (_name, signOut) => {
    await api.accountLogin("admin@example.org", "pw");
    await expect(signOut()).resolves.toBeNull();
    await expect(api.accountMe()).resolves.toBeNull();
  });

  it("verifies the address and switches two-factor codes on and off, the code unchecked", async () => {
    await api.accountLogin("steve@example.org", "pw");
    expect(await api.accountVerifyEmail("x")).toMatchObject({ email_verified: true });
    expect(await api.accountTotpEnable("x")).toMatchObject({ email_verified: true, totp_enabled: true });
    expect(await api.accountTotpDisable("x")).toMatchObject({ totp_enabled: false });
    await expect(api.accountMe()).resolves.toMatchObject({ email_verified: true, totp_enabled: false });
  });

  it("changes the password without changing the account", async () => {
    const me = await api.accountLogin("steve@example.org", "pw");
    await expect(api.accountChangePassword("pw", "new")).resolves.toEqual(me);
  });

  it("changes the nickname and keeps the account's age, verified address and two-factor codes", async () => {
    await api.accountLogin("admin@example.org", "pw");
    await api.accountVerifyEmail("x");
    await api.accountTotpEnable("x");
    vi.setSystemTime(new Date("2026-12-21T00:00:00Z"));
    const me = await api.accountChangeNickname(" Alex ");
    expect(me).toMatchObject({ created_at: now, role: "admin", email_verified: true, totp_enabled: true });
    expect(me.game_profile).toEqual({ game_profile_id: "00000000-0000-4000-8000-000000000002", nickname: "Alex" });
  });
});

describe("preview comments", () => {
  const comments = (limit = 20, offset = 0) => api.newsComments(sampleNewsId, limit, offset);

  it("reads the visible comments oldest first, paged, with mine set for the signed-in author", async () => {
    await api.accountLogin("steve@example.org", "pw");
    const posted = await api.postComment(sampleNewsId, "  Hello there  ");
    expect(posted).toMatchObject({ id: expect.stringMatching(uuid4), body: "Hello there", author_nickname: "Player", author_role: "player", created_at: now, edited_at: null, mine: true });
    const page = await comments();
    expect(page.total).toBe(2);
    expect(page.comments.map((c) => [c.body, c.mine])).toEqual([["See you there!", false], ["Hello there", true]]);
    expect((await comments(1, 1)).comments.map((c) => c.body)).toEqual(["Hello there"]);
    await api.accountLogout();
    expect((await comments()).comments.map((c) => c.mine)).toEqual([false, false]);
  });

  it("stores a new comment in the staff shape with its news title and the author's id", async () => {
    await api.accountLogin("steve@example.org", "pw");
    const { id } = await api.postComment(sampleNewsId, "x");
    expect(previewData.comments.find((c) => c.id === id)).toEqual({
      id, news_id: sampleNewsId, news_title: "Welcome to Quillmarsh", author_id: "00000000-0000-4000-8000-000000000001",
      author_nickname: "Player", body: "x", created_at: now, edited_at: null,
      hidden: false, hidden_at: null, hidden_reason: null, hidden_by_nickname: null,
    });
    const elsewhere = await api.postComment("no-such-news", "y");
    expect(previewData.comments.find((c) => c.id === elsewhere.id)?.news_title).toBe("");
  });

  it("edits and deletes a comment; deleting an unknown id changes nothing", async () => {
    const [alex] = (await comments()).comments;
    vi.setSystemTime(new Date("2026-12-20T09:00:00Z"));
    await expect(api.editComment(alex!.id, " Edited ")).resolves.toMatchObject({ body: "Edited", edited_at: "2026-12-20T09:00:00.000Z" });
    await expect(api.deleteComment("nope")).resolves.toBeNull();
    expect((await comments()).total).toBe(1);
    await api.staffDeleteComment(alex!.id);
    expect(await comments()).toEqual({ total: 0, comments: [] });
  });

  it("hides a comment from readers and keeps it for staff with the hider's nickname", async () => {
    await api.accountLogin("mod@example.org", "pw");
    const [alex] = (await comments()).comments;
    const hidden = await api.staffSetCommentHidden(alex!.id, true, "spam");
    expect(hidden).toMatchObject({ hidden: true, hidden_at: now, hidden_reason: "spam", hidden_by_nickname: "Player" });
    expect(await comments()).toEqual({ total: 0, comments: [] });
    expect((await api.news(10, 0))[0]!.comment_count).toBe(0);
    expect(await api.staffComments({ q: null, hidden: true, news_id: null }, 50, 0)).toEqual([hidden]);
    const shown = await api.staffSetCommentHidden(alex!.id, false, "ignored");
    expect(shown).toMatchObject({ hidden: false, hidden_at: null, hidden_reason: null, hidden_by_nickname: null });
    expect((await comments()).total).toBe(1);
  });

  it("counts a news item's comments as its visible thread", async () => {
    await api.accountLogin("steve@example.org", "pw");
    await api.postComment(sampleNewsId, "two");
    expect((await api.news(10, 0))[0]!.comment_count).toBe(2);
    expect((await api.staffNews(10, 0))[0]!.comment_count).toBe(2);
  });

  describe("staff comment list", () => {
    beforeEach(async () => {
      await api.accountLogin("steve@example.org", "pw");
      await api.postComment(sampleNewsId, "Spam spam");
      const { id } = await api.postComment(sampleNewsId, "Nice launcher");
      await api.staffSetCommentHidden(id, true, null);
    });
    const bodies = async (q: string | null, hidden: boolean | null, limit = 50, offset = 0) =>
      (await api.staffComments({ q, hidden, news_id: null }, limit, offset)).map((c) => c.body);

    it.each([
      [null, null, ["Nice launcher", "Spam spam", "See you there!"]],
      ["", null, ["Nice launcher", "Spam spam", "See you there!"]],
      ["  SPAM ", null, ["Spam spam"]],
      ["alex", null, ["See you there!"]],
      ["player", null, ["Nice launcher", "Spam spam"]],
      [null, true, ["Nice launcher"]],
      [null, false, ["Spam spam", "See you there!"]],
      ["nice", false, []],
    ] as const)("q %j, hidden %j", async (q, hidden, expected) => {
      expect(await bodies(q, hidden)).toEqual(expected);
    });

    it("pages newest first and keeps to a news id when one is given", async () => {
      expect(await bodies(null, null, 1, 1)).toEqual(["Spam spam"]);
      expect(await api.staffComments({ q: null, hidden: null, news_id: "other" }, 50, 0)).toEqual([]);
    });
  });
});

describe("preview news", () => {
  const news = (fields: Partial<NewNews>): NewNews => ({ title: "T", body: "B", draft: false, pinned: false, ...fields });

  it.each([
    ["no time", news({}), now, "published"],
    ["a past time", news({ published_at: "2026-12-01T00:00:00Z" }), "2026-12-01T00:00:00Z", "published"],
    ["a future time", news({ published_at: "2027-01-01T00:00:00Z" }), "2027-01-01T00:00:00Z", "scheduled"],
    ["draft, future", news({ draft: true, published_at: "2027-01-01T00:00:00Z" }), "2027-01-01T00:00:00Z", "draft"],
    ["draft, no time", news({ draft: true }), now, "draft"],
  ])("creates a post with %s", async (_name, input, publishedAt, status) => {
    const item = await api.staffCreateNews(input);
    expect(item).toEqual({ id: expect.stringMatching(uuid4), title: "T", body: "B", image_url: null, published_at: publishedAt, pinned: false, status, updated_at: null, comment_count: 0 });
    expect((await api.staffNews(10, 0))[0]!.id).toBe(item.id);
  });

  it("keeps drafts and posts still waiting for their time off the public list", async () => {
    await api.staffCreateNews(news({ title: "Draft", draft: true }));
    await api.staffCreateNews(news({ title: "Later", published_at: "2027-01-01T00:00:00Z" }));
    await api.staffCreateNews(news({ title: "Now", pinned: true, image_url: "https://example.org/a.png" }));
    expect((await api.news(10, 0)).map((n) => n.title)).toEqual(["Now", "Welcome to Quillmarsh"]);
    expect((await api.staffNews(10, 0)).map((n) => n.title)).toEqual(["Now", "Later", "Draft", "Welcome to Quillmarsh"]);
  });

  it("updates a post in its place, keeping its date and comments when no time is sent", async () => {
    await api.staffCreateNews(news({ title: "First" }));
    const updated = await api.staffUpdateNews(sampleNewsId, news({ title: "Renamed", pinned: true }));
    expect(updated).toMatchObject({ id: sampleNewsId, title: "Renamed", published_at: "2026-12-15T00:00:00Z", status: "published", updated_at: now, comment_count: 1 });
    expect((await api.staffNews(10, 0)).map((n) => n.title)).toEqual(["First", "Renamed"]);
    const scheduled = await api.staffUpdateNews(sampleNewsId, news({ published_at: "2027-02-01T00:00:00Z" }));
    expect(scheduled.status).toBe("scheduled");
  });

  it("deletes a post", async () => {
    await expect(api.staffDeleteNews(sampleNewsId)).resolves.toBeNull();
    await expect(api.staffNews(10, 0)).resolves.toEqual([]);
  });
});

describe("preview shop", () => {
  it("claims the daily bonus once, adding its amount and pausing it for eight hours", async () => {
    const after = await api.shopClaimDaily();
    expect(after).toEqual({ balance: 170, coins: 170, gems: 15, daily: { amount: 50, available: false, next_at: "2026-12-20T16:30:00.000Z" } });
    await expect(api.shopClaimDaily()).rejects.toMatchObject({ code: "conflict" });
    await expect(api.shopBalance()).resolves.toEqual(after);
  });

  it("creates a product with the defaults the input leaves out", async () => {
    const saved = await api.staffSaveProduct(null, { name: "Torch", commands: ["give {nickname} torch"] });
    expect(saved).toEqual({
      id: expect.stringMatching(uuid4), slug: "product", name: "Torch", description: "", image_url: null, category: "other",
      price: null, price_gems: null, cosmetic: false, duration_days: null, group_key: null, stock: null, per_user_limit: null,
      sort: 0, active: true, commands: ["give {nickname} torch"],
    });
    const bare = await api.staffSaveProduct("bare", { name: "Bare", commands: [], revoke_commands: [] });
    expect(bare).not.toHaveProperty("commands");
    expect(bare).not.toHaveProperty("revoke_commands");
    const named = await api.staffSaveProduct(null, { slug: "torch", name: "Torch", commands: [], price: 5, category: "items" });
    expect(named).toMatchObject({ slug: "torch", price: 5, category: "items" });
    expect((await api.staffProducts()).map((p) => p.slug)).toEqual(["vip-30", "lantern-hat", "trail-sparks", "starter-kit", "product", "bare", "torch"]);
  });

  it("saves an existing product in its place under its id", async () => {
    const saved = await api.staffSaveProduct("lantern-hat", { slug: "ignored", name: "Lantern cap", commands: [], price_gems: 30, cosmetic: true, active: false });
    expect(saved).toMatchObject({ id: "00000000-0000-4000-8000-0000000000c2", slug: "lantern-hat", name: "Lantern cap", price_gems: 30, active: false });
    const products = await api.staffProducts();
    expect(products.map((p) => p.slug)).toEqual(["vip-30", "lantern-hat", "trail-sparks", "starter-kit"]);
    expect((await api.shopProducts()).map((p) => p.slug)).toEqual(["vip-30", "trail-sparks", "starter-kit"]);
  });

  it("saves coin packs by their Tebex package id", async () => {
    const replaced = await api.staffSaveCoinPack({ tebex_package_id: "6000002", name: "1500 coins", coins: 1500, price_label: "€11.99", active: true });
    expect(replaced).toEqual({ id: "p2", tebex_package_id: "6000002", name: "1500 coins", coins: 1500, price_label: "€11.99", active: true });
    const added = await api.staffSaveCoinPack({ tebex_package_id: "6000003", name: "3000 coins", coins: 3000, price_label: "€19.99", active: true });
    expect(added.id).toMatch(uuid4);
    expect((await api.staffCoinPacks()).map((p) => p.name)).toEqual(["500 coins", "1500 coins", "3000 coins"]);
  });
});

describe("preview staff users", () => {
  it.each([
    ["", false, 1],
    ["steve@", false, 1],
    ["STEVE", false, 1],
    ["eve", false, 1],
    ["alex", false, 0],
    ["", true, 0],
  ])("q %j, banned only %j finds %i", async (q, bannedOnly, count) => {
    expect(await api.staffUsers(q, bannedOnly, 50, 0)).toHaveLength(count);
  });

  it("pages the list instead of repeating the one user on every page", async () => {
    expect(await api.staffUsers("", false, 50, 1)).toEqual([]);
  });

  it("bans for good without an end, for a while with one, and lifts the ban", async () => {
    const forever = await api.staffBan("any", "Griefing", null);
    expect(forever).toMatchObject({ banned_until: "9999-12-31T23:59:59Z", ban_reason: "Griefing" });
    expect(await api.staffUsers("", true, 50, 0)).toEqual([forever]);
    expect((await api.staffBan("any", "Spam", "2026-12-21T00:00:00Z")).banned_until).toBe("2026-12-21T00:00:00Z");
    await expect(api.staffUnban("any")).resolves.toMatchObject({ banned_until: null, ban_reason: null });
    expect(await api.staffUsers("", true, 50, 0)).toEqual([]);
  });

  it("renames the user and sets the role, both seen in the card and the search", async () => {
    await api.staffSetNickname("any", "Stephen");
    const summary = await api.staffSetRole("any", "moderator");
    expect(summary).toMatchObject({ platform_user_id: "00000000-0000-4000-8000-0000000000b1", nickname: "Stephen", role: "moderator" });
    expect(await api.staffUser("whatever")).toMatchObject({ nickname: "Stephen", role: "moderator" });
    expect(await api.staffUsers("stephen", false, 50, 0)).toHaveLength(1);
  });

  it("shows the user's card with its one nickname change and ban record", async () => {
    const card = await api.staffUser("whatever");
    expect(card).toMatchObject({ email: "steve@example.org", nickname: "Steve", role: "player", sessions: [], sign_ins: [] });
    expect(card.nicknames).toEqual([{ old_nickname: "Steve_old", new_nickname: "Steve", by_staff: false, changed_at: "2026-12-14T13:00:00Z" }]);
    expect(card.bans).toEqual([{ reason: "Griefing spawn", created_at: "2026-12-14T14:00:00Z", until: "2026-12-14T20:00:00Z", lifted_at: null, lifted_by_nickname: null, by_nickname: "Admin" }]);
  });
});

describe("preview instances and settings", () => {
  it.each([
    ["My World!", "my-world-"],
    ["  Two  Words ", "-two-words-"],
    ["Fabric 1.21", "fabric-1-21"],
    ["!!!", "instance"],
    ["Мир", "instance"],
  ])("creates %j under the id %j", async (name, id) => {
    const instance = await api.createInstance(name, "1.21.1", { kind: "fabric", version: "0.16.9" });
    expect(instance).toEqual({ id, name, version: "1.21.1", loader: { kind: "fabric", version: "0.16.9" }, memoryMb: null, createdAt: Date.parse(now) / 1000, lastPlayed: null, playTimeSecs: 0 });
    await expect(api.listInstances()).resolves.toEqual([instance]);
  });

  it("keeps ids apart when two instances share a name", async () => {
    const ids = [];
    for (let i = 0; i < 3; i++) ids.push((await api.createInstance("World", "1.20.1", { kind: "vanilla" })).id);
    expect(ids).toEqual(["world", "world-2", "world-3"]);
    await api.deleteInstance("world-2");
    await api.renameInstance("world", "Home");
    expect((await api.listInstances()).map((i) => [i.id, i.name])).toEqual([["world", "Home"], ["world-3", "World"]]);
  });

  it("sets and clears an instance's own memory and deletes it", async () => {
    await api.createInstance("A", "1.20.1", { kind: "vanilla" });
    await expect(api.setInstanceMemory("a", 6144)).resolves.toMatchObject({ id: "a", memoryMb: 6144 });
    await expect(api.setInstanceMemory("a", null)).resolves.toMatchObject({ memoryMb: null });
    await expect(api.deleteInstance("a")).resolves.toBeNull();
    await expect(api.listInstances()).resolves.toEqual([]);
  });

  it("stores a copy of the settings", async () => {
    const settings = { nickname: "x", memoryMb: 1, concurrency: 99, lastVersion: "1.21.1", proxyMode: "manual" as const, proxyUrl: "nope" };
    await expect(api.saveSettings(settings)).resolves.toBeNull();
    settings.nickname = "changed later";
    await expect(api.getSettings()).resolves.toEqual({ ...settings, nickname: "x" });
  });
});

describe("preview reset", () => {
  it("restores the sample data and signs out, as a page reload does", async () => {
    const pristine = structuredClone(previewData);
    await api.accountLogin("admin@example.org", "pw");
    await api.postComment(sampleNewsId, "x");
    await api.shopClaimDaily();
    await api.staffBan("u", "r", null);
    await api.createInstance("A", "1.20.1", { kind: "vanilla" });
    await api.staffDeleteNews(sampleNewsId);
    await api.saveSettings({ ...pristine.settings, nickname: "Changed" });
    resetPreviewData();
    expect(previewData).toEqual(pristine);
    await expect(api.accountMe()).resolves.toBeNull();
  });
});
