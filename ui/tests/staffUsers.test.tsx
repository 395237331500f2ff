import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { BanRecord, Me, UserBalance, UserCard, UserSummary } from "../src/api/types";
import { banStatus } from "../src/pages/staff/users/BanHistoryList";
import { StaffContext } from "../src/pages/staff/context";
import { StaffBalancePanel } from "../src/pages/staff/users/StaffBalancePanel";
import { StaffUserCard } from "../src/pages/staff/users/StaffUserCard";
import { StaffUsersPage } from "../src/pages/staff/users/StaffUsersPage";
import { accountStore } from "../src/stores/account";
import { ReauthHost } from "../src/stores/ReauthDialog";
import { reauthStore } from "../src/stores/reauth";
import { fakeBridge } from "./fakeBridge";

const admin: Me = {
  platform_user_id: "a", email: "admin@example.org", created_at: "2026-01-01T00:00:00Z", role: "admin",
  totp_enabled: true, email_verified: true, game_profile: null,
};
const moderator: Me = { ...admin, role: "moderator" };
const userId = "11111111-1111-4111-8111-111111111111";
const summary: UserSummary = {
  platform_user_id: userId, email: "alex@example.org", nickname: "Alex", role: "player", created_at: "2026-02-01T00:00:00Z",
  banned_until: null, ban_reason: null, matched_nickname: null,
};
const card: UserCard = { ...summary, sessions: [], bans: [], nicknames: [], sign_ins: [] };
const wallet: UserBalance = {
  balance: 10, coins: 10, gems: 3, ledger: [],
  orders: [
    { id: "o1", product_name: "VIP", currency: "coins", price: 100, duration_days: null, status: "delivered", created_at: "2026-02-02T00:00:00Z", delivered_at: null, refunded_at: null },
    { id: "o2", product_name: "Hat", currency: "gems", price: 5, duration_days: null, status: "refunded", created_at: "2026-02-03T00:00:00Z", delivered_at: null, refunded_at: null },
  ],
  entitlements: [
    { id: "e1", product_slug: "vip", product_name: "VIP", group_key: null, started_at: "2026-02-02T00:00:00Z", expires_at: null, ended_at: null, end_reason: null },
    { id: "e2", product_slug: "fly", product_name: "Fly", group_key: null, started_at: "2026-02-02T00:00:00Z", expires_at: null, ended_at: "2026-02-05T00:00:00Z", end_reason: "revoked" },
  ],
};

beforeEach(() => {
  vi.restoreAllMocks();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  reauthStore.set({ pending: null });
  accountStore.set({ status: "signedIn", me: admin });
});

describe("StaffUsersPage", () => {
  const renderPage = (me: Me = admin) =>
    render(
      <StaffContext.Provider value={me}>
        <StaffUsersPage />
      </StaffContext.Provider>,
    );

  it("loads on mount, searches the text as typed and reloads at once on Banned only", async () => {
    fakeBridge.answer("staff_users", []);
    renderPage();
    await screen.findByText("No users found.");
    const field = screen.getByRole("searchbox", { name: "Email, nickname (also old ones) or ID" });
    fireEvent.input(field, { target: { value: " alex " } });
    fireEvent.click(screen.getByLabelText("Banned only"));
    fireEvent.submit(screen.getByRole("search"));
    expect(fakeBridge.callsOf("staff_users")).toEqual([
      { q: "", bannedOnly: false, limit: 50, offset: 0 },
      { q: " alex ", bannedOnly: true, limit: 50, offset: 0 },
      { q: " alex ", bannedOnly: true, limit: 50, offset: 0 },
    ]);
  });

  it.each([
    ["a former name that matched", { matched_nickname: "OldAlex" }, "was OldAlex", true],
    ["the current name that matched", { matched_nickname: "Alex" }, "was Alex", false],
  ])("shows %s", async (_, change, text, shown) => {
    fakeBridge.answer("staff_users", [{ ...summary, ...change }]);
    renderPage();
    await screen.findByText("Alex");
    expect(screen.queryByText(text) !== null).toBe(shown);
  });

  it("shows a user without nickname as a dash and marks banned staff", async () => {
    fakeBridge.answer("staff_users", [{ ...summary, nickname: null, role: "moderator", banned_until: "2030-01-01T00:00:00Z" }]);
    renderPage();
    await screen.findByText("—");
    expect(screen.getByText("Banned")).toBeTruthy();
    expect(screen.getByText("Moderator")).toBeTruthy();
  });

  it("keeps the list on a failed search and replaces an entry the card updated", async () => {
    fakeBridge.answer("staff_users", [summary]).answer("staff_user", card).answer("staff_set_nickname", { ...summary, nickname: "Alexa" });
    renderPage(moderator);
    fireEvent.click(await screen.findByRole("button", { name: /Alex/ }));
    const field = await screen.findByLabelText("Nickname");
    fireEvent.input(field, { target: { value: " Alexa " } });
    fireEvent.submit(field.closest("form")!);
    await waitFor(() => expect(screen.getAllByText("Alexa").length).toBeGreaterThan(0));
    expect(fakeBridge.callsOf("staff_set_nickname")).toEqual([{ id: userId, nickname: "Alexa" }]);
    fakeBridge.fail("staff_users", { code: "forbidden", message: "no" });
    fireEvent.submit(screen.getByRole("search"));
    await screen.findByText("Your role does not allow this.");
    expect(screen.getByRole("button", { name: /Alexa/ }).getAttribute("aria-current")).toBe("true");
  });
});

describe("StaffUserCard", () => {
  const renderCard = (me: Me = admin, onUpdated = vi.fn()) =>
    render(
      <>
        <StaffUserCard id={userId} me={me} onUpdated={onUpdated} />
        <ReauthHost />
      </>,
    );

  it("gives a moderator no role form and no balance panel", async () => {
    fakeBridge.answer("staff_user", card);
    renderCard(moderator);
    await screen.findByLabelText("Nickname");
    expect(screen.queryByLabelText("Role")).toBeNull();
    expect(screen.queryByText("Balance and orders")).toBeNull();
    expect(fakeBridge.callsOf("staff_user_balance")).toEqual([]);
  });

  it("refuses nicknames the pattern does not allow and disables Change for the current one", async () => {
    fakeBridge.answer("staff_user", card);
    renderCard(moderator);
    const field = (await screen.findByLabelText("Nickname")) as HTMLInputElement;
    expect((screen.getByRole("button", { name: "Change" }) as HTMLButtonElement).disabled).toBe(true);
    for (const [value, valid] of [["ab", false], ["has space", false], ["Alex_2", true]] as const) {
      fireEvent.input(field, { target: { value } });
      expect(field.checkValidity()).toBe(valid);
    }
  });

  it("bans through re-authentication: the command runs exactly twice and the card reloads", async () => {
    let bans = 0;
    const banned = { ...summary, banned_until: "9999-12-31T23:59:59Z", ban_reason: "griefing" };
    fakeBridge
      .on("staff_user", () => (bans >= 2 ? { ...card, ...banned } : card))
      .on("staff_ban", () => {
        if (++bans === 1) throw { code: "reauth_required", message: "confirm" };
        return banned;
      })
      .answer("account_reauth", null);
    const onUpdated = vi.fn();
    renderCard(moderator, onUpdated);
    fireEvent.input(await screen.findByLabelText("Reason"), { target: { value: "  griefing " } });
    fireEvent.submit(screen.getByRole("button", { name: "Ban" }).closest("form")!);
    fireEvent.input(await screen.findByLabelText("Password"), { target: { value: "pw" } });
    fireEvent.input(screen.getByLabelText("6-digit code"), { target: { value: "123456" } });
    fireEvent.submit(screen.getByRole("dialog"));
    await screen.findByText("Saved");
    expect(fakeBridge.callsOf("staff_ban")).toEqual([
      { id: userId, reason: "griefing", until: null },
      { id: userId, reason: "griefing", until: null },
    ]);
    expect(onUpdated).toHaveBeenCalledWith(banned);
    await screen.findByText(/Banned permanently/);
    expect(screen.queryByRole("button", { name: "Ban" })).toBeNull();
    expect(screen.getByRole("button", { name: "Unban" })).toBeTruthy();
  });

  it("shows the first error when the confirmation is cancelled", async () => {
    fakeBridge.answer("staff_user", card).fail("staff_revoke_user_sessions", { code: "reauth_required", message: "fresh password needed" });
    renderCard(moderator);
    fireEvent.click(await screen.findByRole("button", { name: "Sign out everywhere" }));
    fireEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    await screen.findByText("fresh password needed");
    expect(fakeBridge.callsOf("staff_revoke_user_sessions")).toHaveLength(1);
  });

  it("sends a local end time as UTC", async () => {
    fakeBridge.answer("staff_user", card).answer("staff_ban", summary);
    renderCard(moderator);
    fireEvent.input(await screen.findByLabelText("Reason"), { target: { value: "spam" } });
    fireEvent.input(screen.getByLabelText("Until (empty = permanent)"), { target: { value: "2030-05-01T09:05" } });
    fireEvent.submit(screen.getByRole("button", { name: "Ban" }).closest("form")!);
    await screen.findByText("Saved");
    expect(fakeBridge.callsOf("staff_ban")[0].until).toBe(new Date(2030, 4, 1, 9, 5).toISOString());
  });
});

describe("ban history", () => {
  const now = Date.parse("2026-06-01T00:00:00Z");
  const ban = (change: Partial<BanRecord>): BanRecord => ({
    reason: "r", created_at: "2026-01-01T00:00:00Z", until: null, lifted_at: null, lifted_by_nickname: null, by_nickname: null, ...change,
  });
  it.each([
    ["no end", {}, "active"],
    ["a permanent end", { until: "9999-12-31T23:59:59Z" }, "active"],
    ["an end still ahead", { until: "2026-07-01T00:00:00Z" }, "active"],
    ["an end that passed", { until: "2026-05-01T00:00:00Z" }, "expired"],
    ["lifted before its end", { until: "2026-07-01T00:00:00Z", lifted_at: "2026-02-01T00:00:00Z" }, "lifted"],
    ["lifted after its end", { until: "2026-05-01T00:00:00Z", lifted_at: "2026-05-02T00:00:00Z" }, "lifted"],
  ])("a ban with %s is %s", (_, change, status) => {
    expect(banStatus(ban(change), now)).toBe(status);
  });
});

describe("StaffBalancePanel", () => {
  const renderPanel = async () => {
    const view = render(
      <>
        <StaffBalancePanel id={userId} />
        <ReauthHost />
      </>,
    );
    await screen.findByText("Active purchases");
    return view;
  };
  const amountField = () => screen.getByLabelText("Amount (+/−)") as HTMLInputElement;
  const fillAndApply = (amount: string, note = "fix") => {
    fireEvent.input(amountField(), { target: { value: amount } });
    fireEvent.input(screen.getByLabelText("Note"), { target: { value: note } });
    fireEvent.submit(amountField().closest("form")!);
  };

  it("charges 250 gems, then empties amount and note and keeps the currency", async () => {
    fakeBridge.answer("staff_user_balance", wallet).answer("staff_adjust_balance", { balance: 0, currency: "gems" });
    await renderPanel();
    fireEvent.change(screen.getByLabelText("Currency"), { target: { value: "gems" } });
    fillAndApply("-250", "  chargeback ");
    await waitFor(() => expect(fakeBridge.callsOf("staff_user_balance")).toHaveLength(2));
    expect(fakeBridge.callsOf("staff_adjust_balance")).toEqual([{ id: userId, amount: -250, note: "chargeback", currency: "gems" }]);
    expect(amountField().value).toBe("");
    expect((screen.getByLabelText("Note") as HTMLInputElement).value).toBe("");
    expect((screen.getByLabelText("Currency") as HTMLSelectElement).value).toBe("gems");
  });

  it.each(["0", "-0"])("sends nothing for an amount of %s", async (amount) => {
    fakeBridge.answer("staff_user_balance", wallet);
    await renderPanel();
    fillAndApply(amount);
    await act(async () => undefined);
    expect(fakeBridge.callsOf("staff_adjust_balance")).toEqual([]);
  });

  it("moves money once for a double press: the action is busy until its answer", async () => {
    let answer!: (value: unknown) => void;
    fakeBridge.answer("staff_user_balance", wallet).on("staff_adjust_balance", () => new Promise((resolve) => (answer = resolve)));
    await renderPanel();
    fillAndApply("100");
    fireEvent.submit(amountField().closest("form")!);
    fireEvent.click(screen.getByRole("button", { name: "Apply" }));
    expect((screen.getByRole("button", { name: "Apply" }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer({ balance: 110, currency: "coins" }));
    await waitFor(() => expect((screen.getByRole("button", { name: "Apply" }) as HTMLButtonElement).disabled).toBe(false));
    expect(fakeBridge.callsOf("staff_adjust_balance")).toHaveLength(1);
  });

  it("refuses an amount beyond the exact integers instead of sending it rounded", async () => {
    fakeBridge.answer("staff_user_balance", wallet);
    await renderPanel();
    for (const [amount, valid] of [["9007199254740991", true], ["9007199254740992", false], ["-9007199254740992", false]] as const) {
      fireEvent.input(amountField(), { target: { value: amount } });
      expect([amount, amountField().checkValidity()]).toEqual([amount, valid]);
    }
    expect(amountField().validationMessage).toBe("This number is too large.");
  });

  it("refunds and revokes with note null after the question, once per press, offering neither for finished items", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    fakeBridge.answer("staff_user_balance", wallet).answer("staff_refund", wallet).answer("staff_revoke_entitlement", null);
    await renderPanel();
    expect(screen.getAllByRole("button", { name: "Refund" })).toHaveLength(1);
    expect(screen.getAllByRole("button", { name: "Revoke" })).toHaveLength(1);
    expect(screen.getByText(/ended .* · revoked/)).toBeTruthy();
    const refund = screen.getByRole("button", { name: "Refund" });
    fireEvent.click(refund);
    fireEvent.click(refund);
    await waitFor(() => expect(fakeBridge.callsOf("staff_user_balance")).toHaveLength(2));
    fireEvent.click(screen.getByRole("button", { name: "Revoke" }));
    await waitFor(() => expect(fakeBridge.callsOf("staff_user_balance")).toHaveLength(3));
    expect(fakeBridge.callsOf("staff_refund")).toEqual([{ orderId: "o1", note: null }]);
    expect(fakeBridge.callsOf("staff_revoke_entitlement")).toEqual([{ id: "e1", note: null }]);
    expect(confirm).toHaveBeenLastCalledWith("End VIP now? No refund; it is removed in game.");
  });

  it("shows balance as the coins of a wallet without coins and 0 gems without gems", async () => {
    const { coins: _c, gems: _g, ...bare } = wallet;
    fakeBridge.answer("staff_user_balance", { ...bare, balance: 1234 });
    await renderPanel();
    const amounts = [...document.querySelectorAll(".staff-wallet .qm-amount")].map((node) => node.textContent);
    expect(amounts).toEqual(["1,234", "0"]);
  });
});
