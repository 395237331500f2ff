import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { Balance, Product } from "../src/api/types";
import { GemTopUpPanel } from "../src/pages/store/parts";
import { buyButtonState, pollLimit, shownCategories, startTopUpPoll } from "../src/pages/store/store";
import { StorePage } from "../src/pages/store/StorePage";
import { accountStore } from "../src/stores/account";
import { fakeBridge } from "./fakeBridge";

const product = (extra: Partial<Product> = {}): Product => ({
  id: "p1", slug: "vip", name: "VIP", description: "", image_url: null, category: "ranks", price: 150, price_gems: null,
  cosmetic: false, duration_days: null, group_key: null, stock: null, per_user_limit: null, sort: 0, active: true, ...extra,
});
const balance = (coins: number, gems = 0): Balance => ({ balance: coins, coins, gems, daily: null });
const me = { platform_user_id: "u", email: "s@example.org", created_at: "", role: "player", game_profile: null };

beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => undefined));
afterEach(() => vi.useRealTimers());

describe("buy button", () => {
  it.each([
    ["a short balance", product({ price: 150 }), balance(100), true, { label: "Buy", tooltip: "Not enough coins", enabled: false }],
    ["an exact balance", product({ price: 100 }), balance(100), true, { label: "Buy", tooltip: null, enabled: true }],
    ["sold out before a short balance", product({ price: 150, stock: 0 }), balance(100), true, { label: "Sold out", tooltip: "Sold out", enabled: false }],
    ["a short balance before signed out", product({ price: 150 }), balance(100), false, { label: "Buy", tooltip: "Not enough coins", enabled: false }],
    ["signed out", product({ price: 100 }), null, false, { label: "Buy", tooltip: null, enabled: false }],
  ] as const)("with %s", (_, item, known, canBuy, state) => {
    expect(buyButtonState(item, "coins", known, canBuy)).toEqual(state);
  });

  it("names gems in the gem row", () => {
    expect(buyButtonState(product({ price_gems: 5 }), "gems", balance(0, 1), true).tooltip).toBe("Not enough gems");
  });

  it("offers tabs only for known categories, in their fixed order", () => {
    expect(shownCategories([product({ category: "other" }), product({ category: "weird" }), product({ category: "ranks" })])).toEqual(["ranks", "other"]);
  });
});

describe("top-up poll", () => {
  const run = async (gemsAt: number | null) => {
    vi.useFakeTimers();
    let calls = 0;
    const seen: number[] = [];
    let stopped = 0;
    startTopUpPoll(10, {
      request: async () => {
        calls += 1;
        return balance(0, gemsAt !== null && calls >= gemsAt ? 25 : 10);
      },
      onBalance: () => undefined,
      onArrived: (gems) => seen.push(gems),
      onStopped: () => (stopped += 1),
    });
    for (let tick = 0; tick < 60; tick += 1) await vi.advanceTimersByTimeAsync(4000);
    return { calls, seen, stopped };
  };

  it.each([
    ["at tick 1", 1, 1],
    ["at tick 3", 3, 3],
    ["never", null, pollLimit],
  ])("gems that rise %s stop the poll after %s requests", async (_, rise, expectedCalls) => {
    const { calls, seen, stopped } = await run(rise);
    expect(calls).toBe(expectedCalls);
    expect(seen).toEqual(rise === null ? [] : [15]);
    expect(stopped).toBe(1);
  });

  it("stops when the page is left", async () => {
    vi.useFakeTimers();
    fakeBridge.answer("shop_coin_packs", [{ id: "pk", tebex_package_id: "1", name: "Pile", coins: 100, price_label: "", active: true }])
      .answer("shop_topup", null).answer("shop_balance", balance(0, 0));
    const { unmount } = render(<GemTopUpPanel gems={null} onBalance={() => undefined} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    fireEvent.click(screen.getByRole("button", { name: /Pile/ }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(8000);
    });
    expect(fakeBridge.callsOf("shop_balance")).toHaveLength(2);
    expect((screen.getByRole("button", { name: /Pile/ }) as HTMLButtonElement).disabled).toBe(true);
    unmount();
    await vi.advanceTimersByTimeAsync(40000);
    expect(fakeBridge.callsOf("shop_balance")).toHaveLength(2);
    expect(fakeBridge.callsOf("shop_topup")).toEqual([{ packId: "pk" }]);
  });
});

describe("store page", () => {
  it("signed out shows every product with Buy disabled and no tooltip, and no account panels", async () => {
    accountStore.set({ status: "signedOut" });
    fakeBridge.answer("account_me", null).answer("shop_products", [product({ price: 1 }), product({ id: "p2", slug: "hat", category: "cosmetics", price: null, price_gems: 3, cosmetic: true })]);
    render(<StorePage />);
    await screen.findByRole("tab", { name: "Cosmetics" });
    const buttons = screen.getAllByRole("button", { name: "Buy" }) as HTMLButtonElement[];
    expect(buttons.map((button) => [button.disabled, button.title])).toEqual([[true, ""], [true, ""]]);
    screen.getByText("Sign in to buy. Purchases are delivered in game on our server.");
    expect(screen.queryByText("Get gems")).toBeNull();
    expect(screen.queryByText("Cosmetic")).toBeNull();
    expect(fakeBridge.callsOf("shop_balance")).toHaveLength(0);
  });

  it("buys after the confirmation, reads the account data again, and sends nothing when cancelled", async () => {
    accountStore.set({ status: "signedIn", me: me as never });
    fakeBridge.answer("account_me", me).answer("shop_products", [product({ price: 1500, duration_days: 30, stock: 3 })])
      .answer("shop_balance", balance(2000)).answer("shop_orders", [{ id: "o", product_name: "Old", currency: "coins", price: 5, duration_days: null, status: "mystery", created_at: "", delivered_at: null, refunded_at: null }])
      .answer("shop_entitlements", [{ id: "e", product_slug: "vip", product_name: "VIP", group_key: null, started_at: "", expires_at: null, ended_at: "2026-01-01" }])
      .answer("shop_coin_packs", []).answer("shop_buy", {});
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    render(<StorePage />);
    const buy = await screen.findByRole("button", { name: "Buy" });
    await waitFor(() => expect((buy as HTMLButtonElement).disabled).toBe(false));
    screen.getByText("30 days");
    screen.getByText("3 left");
    screen.getByText("mystery");
    expect(screen.queryByText("Owned")).toBeNull();
    expect(screen.queryByText("Your purchases")).toBeNull();
    fireEvent.click(buy);
    expect(confirm).toHaveBeenLastCalledWith("Buy VIP for 1,500 coins?");
    expect(fakeBridge.callsOf("shop_buy")).toHaveLength(0);
    fireEvent.click(buy);
    await screen.findByText("Bought: VIP. It will be delivered when you are on the server.");
    expect(fakeBridge.callsOf("shop_buy")).toEqual([{ product: "vip", currency: "coins" }]);
    await waitFor(() => expect(fakeBridge.callsOf("shop_balance")).toHaveLength(2));
    expect(fakeBridge.callsOf("shop_products")).toHaveLength(2);
  });
});

describe("money actions run once per press", () => {
  const signedInWith = (daily: Balance["daily"]) => {
    accountStore.set({ status: "signedIn", me: me as never });
    fakeBridge.answer("account_me", me).answer("shop_products", [product({ price: 10 })])
      .answer("shop_balance", { ...balance(100, 0), daily }).answer("shop_orders", []).answer("shop_entitlements", [])
      .answer("shop_coin_packs", [{ id: "pk", tebex_package_id: "1", name: "Pile", coins: 100, price_label: "", active: true }]);
  };

  it.each([
    ["Buy", "shop_buy", () => screen.findByRole("button", { name: "Buy" })],
    ["the daily bonus", "shop_claim_daily", () => screen.findByRole("button", { name: "Claim +5" })],
    ["a top-up", "shop_topup", () => screen.findByRole("button", { name: /Pile/ })],
  ] as const)("%s: a second press before the answer sends nothing", async (_, command, find) => {
    signedInWith({ amount: 5, available: true, next_at: "2030-01-01T00:00:00Z" });
    let answer!: (value: unknown) => void;
    fakeBridge.on(command, () => new Promise((resolve) => (answer = resolve)));
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    confirm.mockClear();
    render(<StorePage />);
    const button = (await find()) as HTMLButtonElement;
    await waitFor(() => expect(button.disabled).toBe(false));
    // Two presses in the same turn: the second comes before the disabled state is drawn.
    fireEvent.click(button);
    fireEvent.click(button);
    await waitFor(() => expect(button.disabled).toBe(true));
    fireEvent.click(button);
    expect(fakeBridge.callsOf(command)).toHaveLength(1);
    if (command === "shop_buy") expect(confirm).toHaveBeenCalledTimes(1);
    await act(async () => answer(command === "shop_claim_daily" ? balance(105) : {}));
    expect(fakeBridge.callsOf(command)).toHaveLength(1);
  });

  it("Buy takes presses again once the order is answered", async () => {
    signedInWith(null);
    fakeBridge.answer("shop_buy", {});
    vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<StorePage />);
    const button = (await screen.findByRole("button", { name: "Buy" })) as HTMLButtonElement;
    await waitFor(() => expect(button.disabled).toBe(false));
    fireEvent.click(button);
    await screen.findByText("Bought: VIP. It will be delivered when you are on the server.");
    await waitFor(() => expect(button.disabled).toBe(false));
    fireEvent.click(button);
    await waitFor(() => expect(fakeBridge.callsOf("shop_buy")).toHaveLength(2));
  });
});
