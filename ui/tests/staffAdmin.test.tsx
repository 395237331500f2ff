import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { AuditEntry } from "../src/api/types";
import { appendEntry, pushHistory, stripFormattingCodes, type ConsoleEntry } from "../src/pages/staff/console/consoleLog";
import { grantRequest, type GrantForm } from "../src/pages/staff/shop/grant";
import { parseIntOrNull } from "../src/pages/staff/fields/numbers";
import { buildProductInput, productForm, type ProductForm } from "../src/pages/staff/shop/productInput";
import { auditMatches, detailsText, StaffAuditPage } from "../src/pages/staff/audit/StaffAuditPage";
import { StaffConsolePage } from "../src/pages/staff/console/StaffConsolePage";
import { barHeights, RegistrationsChart } from "../src/pages/staff/dashboard/StaffDashboardPage";
import { StaffCoinPackPanel, StaffGrantPanel } from "../src/pages/staff/shop/StaffShopPage";
import { StaffProductEditor } from "../src/pages/staff/shop/StaffProductEditor";
import { parseVersionFiles } from "../src/pages/staff/modpacks/versionFiles";
import { fakeBridge } from "./fakeBridge";

beforeEach(() => {
  vi.restoreAllMocks();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

describe("product input", () => {
  const form = (change: Partial<ProductForm>): ProductForm => ({ ...productForm(null), name: " Hat ", price: "100", commands: "give {nickname} hat\n\n", ...change });

  it.each([
    ["no price at all", { price: "" }, "Set a price in coins, in gems, or both."],
    ["a gems price on a non-cosmetic", { price: "", priceGems: "5" }, "Only cosmetics can be sold for gems (Minecraft EULA)."],
    ["a duration without removal commands", { duration: "30", revoke: "  \n " }, "Timed products need commands that remove them."],
    ["all three, the first wins", { price: "", priceGems: "5", duration: "30" }, "Only cosmetics can be sold for gems (Minecraft EULA)."],
    ["a missing price and a duration", { price: "", duration: "30" }, "Set a price in coins, in gems, or both."],
  ])("refuses %s", (_, change, message) => {
    expect(buildProductInput(form(change), true)).toEqual({ error: message });
  });

  it("builds a new product's input in its key order with the slug", () => {
    const built = buildProductInput(form({ slug: " hat ", description: "  ", imageUrl: " https://x/h.png ", group: " ", sort: "-3" }), true);
    expect(built).toEqual({
      input: {
        name: "Hat", category: "other", price: 100, price_gems: null, cosmetic: false, duration_days: null, group_key: null,
        stock: null, per_user_limit: null, sort: -3, commands: ["give {nickname} hat"], revoke_commands: [], active: true,
        slug: "hat", image_url: "https://x/h.png",
      },
    });
    expect(Object.keys((built as { input: object }).input)).toEqual([
      "name", "category", "price", "price_gems", "cosmetic", "duration_days", "group_key", "stock", "per_user_limit", "sort",
      "commands", "revoke_commands", "active", "slug", "image_url",
    ]);
  });

  it("sends an edited product without a slug key, an empty sort as 0 and a stock of 0", () => {
    const built = buildProductInput(form({ slug: "hat", sort: "", stock: "0" }), false) as unknown as { input: Record<string, unknown> };
    expect("slug" in built.input).toBe(false);
    expect([built.input.sort, built.input.stock]).toEqual([0, 0]);
  });

  it.each([
    ["", null], ["  ", null], ["-", null], ["12abc", 12], [" -7", -7], ["abc", null], ["0", 0],
  ])("parseIntOrNull(%j) is %j", (text, value) => {
    expect(parseIntOrNull(text)).toBe(value);
  });

  it("lets the form refuse a slug, a zero price and an integer beyond the exact range", () => {
    render(<StaffProductEditor product={null} onDone={vi.fn()} onCancel={vi.fn()} />);
    const checks: [string, string, boolean][] = [
      ["Slug (a-z, 0-9, -)", "ab", false], ["Slug (a-z, 0-9, -)", "x".repeat(49), false], ["Slug (a-z, 0-9, -)", "My-pack", false],
      ["Slug (a-z, 0-9, -)", "abc", true], ["Slug (a-z, 0-9, -)", "a".repeat(48), true],
      ["Price in coins (empty = not for coins)", "0", false], ["Price in coins (empty = not for coins)", "07", false],
      ["Price in coins (empty = not for coins)", "9007199254740991", true], ["Price in coins (empty = not for coins)", "9007199254740993", false],
      ["Stock (empty = unlimited)", "0", true], ["Stock (empty = unlimited)", "99999999999999999999", false],
    ];
    for (const [label, value, valid] of checks) {
      const field = screen.getByLabelText(label, { exact: false }) as HTMLInputElement;
      fireEvent.input(field, { target: { value } });
      expect([label, value, field.checkValidity()]).toEqual([label, value, valid]);
    }
  });
});

describe("grant", () => {
  const base: GrantForm = { target: "users", ids: "a-1\n\n  b-2  \n", amount: "100", reason: " event ", currency: "coins" };

  it.each([
    ["specific accounts", base, "Grant 100 coins to: 2?", { to: "users", amount: 100, note: "event", currency: "coins", user_ids: ["a-1", "b-2"] }],
    ["everyone in gems", { ...base, target: "everyone", currency: "gems", amount: "1250" }, "Grant 1,250 gems to: Everyone?", { to: "everyone", amount: 1250, note: "event", currency: "gems" }],
  ] as [string, GrantForm, string, object][])("asks and sends for %s", (_, form, question, input) => {
    expect(grantRequest(form)).toEqual({ question, input });
  });

  it.each(["", "0", "-5", "x"])("gives nothing to grant for %j", (amount) => {
    expect(grantRequest({ ...base, amount })).toBeNull();
  });

  it("grants once for a double press, empties amount and reason, and keeps the note when declined", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    let answer!: (value: unknown) => void;
    fakeBridge.on("staff_grant", () => new Promise((resolve) => (answer = resolve)));
    render(<StaffGrantPanel />);
    fireEvent.input(screen.getByLabelText("Amount"), { target: { value: "100" } });
    fireEvent.input(screen.getByLabelText("Reason (players see it in their history)"), { target: { value: "downtime" } });
    const form = screen.getByRole("button", { name: "Grant" }).closest("form")!;
    fireEvent.submit(form);
    fireEvent.submit(form);
    await act(async () => answer({ accounts: 1234 }));
    await screen.findByText("Granted to 1,234 accounts.");
    expect(fakeBridge.callsOf("staff_grant")).toEqual([{ input: { to: "everyone", amount: 100, note: "downtime", currency: "coins" } }]);
    expect(confirm).toHaveBeenCalledTimes(1);
    expect((screen.getByLabelText("Amount") as HTMLInputElement).value).toBe("");
    confirm.mockReturnValue(false);
    fireEvent.input(screen.getByLabelText("Amount"), { target: { value: "5" } });
    fireEvent.submit(form);
    await act(async () => undefined);
    expect(fakeBridge.callsOf("staff_grant")).toHaveLength(1);
    expect(screen.getByText("Granted to 1,234 accounts.")).toBeTruthy();
  });
});

describe("coin packs", () => {
  it("keeps the gems field a number, refuses letters and sends an edited pack as a number", async () => {
    const pack = { id: "p", tebex_package_id: "42", name: "Pile", coins: 250, price_label: "€4.99", active: true };
    fakeBridge.answer("staff_coin_packs", [pack]).answer("staff_save_coin_pack", pack);
    render(<StaffCoinPackPanel />);
    const gems = screen.getByLabelText("Gems") as HTMLInputElement;
    fireEvent.input(gems, { target: { value: "abc" } });
    expect(gems.value).toBe("");
    expect(gems.checkValidity()).toBe(false);
    fireEvent.click(await screen.findByRole("button", { name: "Edit" }));
    expect(gems.value).toBe("250");
    fireEvent.click(screen.getByLabelText("On sale"));
    fireEvent.submit(gems.closest("form")!);
    await waitFor(() => expect(fakeBridge.callsOf("staff_coin_packs")).toHaveLength(2));
    expect(fakeBridge.callsOf("staff_save_coin_pack")).toEqual([
      { input: { tebex_package_id: "42", name: "Pile", coins: 250, price_label: "€4.99", active: false } },
    ]);
    expect(gems.value).toBe("");
    fireEvent.input(gems, { target: { value: "90071992547409930" } });
    expect([gems.value, gems.checkValidity()]).toEqual(["90071992547409930", false]);
  });
});

describe("version files", () => {
  const digest = "ab".repeat(32);
  const good = `mods/a.jar ${digest} 1234567 https://cdn.example.org/a.jar`;
  it.each([
    ["a good line, a blank one, one of three fields", `${good}\n\n mods/b.jar ${digest} 12`, 3],
    ["five fields", `${good} extra`, 1],
    ["a digest of 63 digits", `mods/a.jar ${"a".repeat(63)} 1 https://x`, 1],
    ["a negative size", `mods/a.jar ${digest} -1 https://x`, 1],
    ["a fractional size", `mods/a.jar ${digest} 12.5 https://x`, 1],
    ["a size with a separator", `mods/a.jar ${digest} 1,000 https://x`, 1],
    ["a size past the exact integers", `mods/a.jar ${digest} 1e30 https://x`, 1],
  ])("%s is refused with its line number", (_, text, line) => {
    expect(parseVersionFiles(text)).toBe(line);
  });

  it.each([
    ["tabs, spaces and a capital digest", `\tmods/a.jar  ${digest.toUpperCase()}\t12.0 https://x/a.jar\r`, [{ path: "mods/a.jar", sha256: digest, size: 12, url: "https://x/a.jar" }]],
    ["an exponent", `m ${digest} 1e3 u`, [{ path: "m", sha256: digest, size: 1000, url: "u" }]],
    ["only blank lines", "\n \n", []],
  ])("%s passes", (_, text, files) => {
    expect(parseVersionFiles(text)).toEqual(files);
  });
});

describe("registrations chart", () => {
  it.each([
    ["all zero", [0, 0], [2, 2]],
    ["a tall and a short day", [200, 50, 1], [100, 25, 2]],
    ["one day", [7], [100]],
  ])("%s", (_, counts, heights) => {
    expect(barHeights(counts.map((count, index) => ({ day: `d${index}`, count })))).toEqual(heights);
  });

  it("reads out the last day, the hovered one, and nothing for an empty list", () => {
    const { unmount } = render(<RegistrationsChart data={[{ day: "2026-03-01", count: 4 }, { day: "2026-03-02", count: 9 }]} />);
    expect(screen.getByTestId("chart-readout").textContent).toBe("2026-03-02: 9");
    fireEvent.mouseEnter(screen.getByTitle("2026-03-01: 4"));
    expect(screen.getByTestId("chart-readout").textContent).toBe("2026-03-01: 4");
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe("Registrations per day: 2026-03-01 4, 2026-03-02 9");
    unmount();
    render(<RegistrationsChart data={[]} />);
    expect(screen.getByText("Nothing yet.")).toBeTruthy();
    expect(screen.queryByTestId("chart-readout")).toBeNull();
  });
});

describe("audit log", () => {
  const entry = (id: number, change: Partial<AuditEntry> = {}): AuditEntry => ({
    id, actor_nickname: "Mod", action: "user.ban", target: "Alex", details: null, ip: "10.0.0.1", created_at: "2026-03-01T10:00:00Z", ...change,
  });

  it.each([
    [null, null], ["text", null], [5, null], [{}, null], [[], null], [{ amount: 5 }, '{"amount":5}'], [[1, "a"], '[1,"a"]'],
  ])("details %j show %j", (details, text) => {
    expect(detailsText(details)).toBe(text);
  });

  it("filters by action, actor or target, trimmed and ignoring case", () => {
    expect(auditMatches(entry(1), "  BAN ")).toBe(true);
    expect(auditMatches(entry(1, { actor_nickname: null, target: null }), "mod")).toBe(false);
    expect(auditMatches(entry(1), "alex")).toBe(true);
  });

  it("pages back from the last id, stops after an empty page and says system and dash", async () => {
    fakeBridge.on("staff_audit", (args) => (args.before === null ? Array.from({ length: 50 }, (_, i) => entry(100 - i, i === 0 ? { actor_nickname: null, target: null, ip: null } : {})) : []));
    render(<StaffAuditPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Older entries" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Older entries" })).toBeNull());
    expect(fakeBridge.callsOf("staff_audit")).toEqual([{ before: null, limit: 50 }, { before: 51, limit: 50 }]);
    expect(screen.getByText("system")).toBeTruthy();
    fireEvent.input(screen.getByRole("searchbox"), { target: { value: "nothing-like-this" } });
    expect(screen.getByText("Nothing here yet.")).toBeTruthy();
  });
});

describe("console", () => {
  it("keeps the last 500 entries and 50 distinct commands, newest first", () => {
    let entries: ConsoleEntry[] = [];
    for (let id = 0; id < 501; id++) entries = appendEntry(entries, { id, kind: "answer", text: "" });
    expect([entries.length, entries[0]!.id, entries.at(-1)!.id]).toEqual([500, 1, 500]);
    let history: string[] = [];
    for (let n = 0; n < 51; n++) history = pushHistory(history, `cmd ${n}`);
    expect([history.length, history[0], history.at(-1)]).toEqual([50, "cmd 50", "cmd 1"]);
    expect(pushHistory(["tps", "list"], "list")).toEqual(["list", "tps"]);
  });

  it.each([
    ["§aGreen §lbold§r text", "Green bold text"],
    ["§A§K§O", ""],
    ["keep §z and line\nbreaks", "keep §z and line\nbreaks"],
  ])("strips formatting codes from %j", (text, shown) => {
    expect(stripFormattingCodes(text)).toBe(shown);
  });

  it("sends trimmed through re-authentication, shows the answer and browses history", async () => {
    fakeBridge
      .answer("staff_servers", [{ slug: "main", name: "Main", address: "play.example.org" }])
      .on("staff_rcon", (args) => ({ command: args.command, response: args.command === "tps" ? "§a20.0" : "" }));
    render(<StaffConsolePage />);
    const field = screen.getByRole("textbox", { name: "Command, e.g. list or say Hello" }) as HTMLInputElement;
    await waitFor(() => expect((screen.getByRole("button", { name: "tps" }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.input(field, { target: { value: "  tps " } });
    fireEvent.submit(field.closest("form")!);
    await screen.findByText("20.0");
    fireEvent.input(field, { target: { value: "half typed" } });
    fireEvent.click(screen.getByRole("button", { name: "list" }));
    await screen.findByText("(no answer)");
    expect(field.value).toBe("");
    expect(fakeBridge.callsOf("staff_rcon")).toEqual([{ slug: "main", command: "tps" }, { slug: "main", command: "list" }]);
    expect(screen.getByText("> tps")).toBeTruthy();
    const key = (name: string) => fireEvent.keyDown(field, { key: name });
    key("ArrowUp");
    expect(field.value).toBe("list");
    key("ArrowUp");
    key("ArrowUp");
    expect(field.value).toBe("tps");
    key("ArrowDown");
    expect(field.value).toBe("list");
    key("ArrowDown");
    expect(field.value).toBe("");
  });

  it("drops a send while one is under way and keeps the typed line", async () => {
    fakeBridge.answer("staff_servers", [{ slug: "main", name: "Main", address: "a" }]).on("staff_rcon", () => new Promise(() => undefined));
    render(<StaffConsolePage />);
    const field = screen.getByRole("textbox", { name: "Command, e.g. list or say Hello" }) as HTMLInputElement;
    await waitFor(() => expect((screen.getByRole("button", { name: "tps" }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByRole("button", { name: "tps" }));
    fireEvent.input(field, { target: { value: "say hi" } });
    fireEvent.submit(field.closest("form")!);
    expect(fakeBridge.callsOf("staff_rcon")).toHaveLength(1);
    expect(field.value).toBe("say hi");
  });

  it("shows only the notice when there are no servers", async () => {
    fakeBridge.answer("staff_servers", []);
    render(<StaffConsolePage />);
    await screen.findByText("No servers yet.");
    expect(screen.queryByRole("log")).toBeNull();
  });
});

describe("modpacks", () => {
  const modpack = {
    slug: "skyblock", name: "Skyblock", description: "Islands", image_url: null, listed: false, versions: [],
    latest: { version: "1.4.0", minecraft_version: "1.20.1", loader: { kind: "neoforge", version: "21.1.5" }, changelog: "", published_at: "" },
  };

  it("lists the latest version, preselects its loader and publishes vanilla without a loader version", async () => {
    const { StaffModpacksPage } = await import("../src/pages/staff/modpacks/StaffModpacksPage");
    fakeBridge.answer("staff_modpacks", [modpack]).answer("staff_publish_version", { version: "1.5.0" });
    render(<StaffModpacksPage />);
    await screen.findByText("skyblock · latest 1.4.0 (1.20.1, NeoForge 21.1.5) · unlisted");
    fireEvent.click(screen.getByRole("button", { name: "Publish version" }));
    expect((screen.getByLabelText("Loader") as HTMLSelectElement).value).toBe("neoforge");
    expect((screen.getByLabelText("Loader version") as HTMLInputElement).value).toBe("21.1.5");
    fireEvent.change(screen.getByLabelText("Loader"), { target: { value: "vanilla" } });
    expect(screen.queryByLabelText("Loader version")).toBeNull();
    fireEvent.input(screen.getByLabelText("Version"), { target: { value: " 1.5.0 " } });
    fireEvent.submit(screen.getByLabelText("Version").closest("form")!);
    await waitFor(() => expect(fakeBridge.callsOf("staff_modpacks")).toHaveLength(2));
    expect(fakeBridge.callsOf("staff_publish_version")).toEqual([
      { slug: "skyblock", version: { version: "1.5.0", minecraft_version: "1.20.1", loader: { kind: "vanilla" }, files: [] } },
    ]);
  });

  it("edits without a slug key and leaves an emptied description out", async () => {
    const { StaffModpacksPage } = await import("../src/pages/staff/modpacks/StaffModpacksPage");
    fakeBridge.answer("staff_modpacks", [modpack]).answer("staff_save_modpack", modpack);
    render(<StaffModpacksPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Edit" }));
    fireEvent.input(screen.getByLabelText("Description"), { target: { value: "  " } });
    fireEvent.submit(screen.getByLabelText("Name").closest("form")!);
    await waitFor(() => expect(fakeBridge.callsOf("staff_save_modpack")).toHaveLength(1));
    expect(fakeBridge.callsOf("staff_save_modpack")[0]).toEqual({ slug: "skyblock", input: { name: "Skyblock", listed: false } });
  });
});
