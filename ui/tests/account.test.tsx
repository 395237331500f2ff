import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { LedgerEntry, Me } from "../src/api/types";
import { codeDigits, qrImageSource } from "../src/pages/account/account";
import { BalanceLedgerPanel, DevicesPanel } from "../src/pages/account/AccountCenter";
import { AccountPage } from "../src/pages/account/AccountPage";
import { AuthForm } from "../src/pages/account/AuthForm";
import { LedgerList, SignInList } from "../src/pages/account/lists";
import { TotpPanel } from "../src/pages/account/panels";
import { accountStore } from "../src/stores/account";
import { fakeBridge } from "./fakeBridge";

const me: Me = {
  platform_user_id: "u1", email: "steve@example.org", created_at: "2026-01-01T00:00:00Z", role: "player",
  email_verified: true, totp_enabled: false, game_profile: { game_profile_id: "g", nickname: "Steve" },
};
const entry = (id: number, extra: Partial<LedgerEntry> = {}): LedgerEntry => ({
  id, currency: "coins", amount: 5, kind: "reward", order_id: null, note: "", created_at: "2026-01-01T00:00:00Z", ...extra,
});

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  accountStore.set({ status: "signedOut" });
});

describe("sign-in", () => {
  it("keeps only the first six digits of a typed code", () => {
    expect(codeDigits("ab12 34567890")).toBe("123456");
  });

  it("asks for the two-factor code after totp_code_required, sends it, and empties it after a refusal", async () => {
    const answers: unknown[] = [{ code: "totp_code_required", message: "code needed" }, { code: "totp_invalid", message: "bad" }];
    fakeBridge.on("account_login", () => {
      throw answers.shift();
    });
    const { container } = render(<AuthForm />);
    fireEvent.input(screen.getByRole("textbox", { name: "Email or nickname" }), { target: { value: " steve " } });
    fireEvent.input(container.querySelector("input[type=password]")!, { target: { value: "secret" } });
    fireEvent.submit(container.querySelector("form")!);
    await screen.findByText("Enter the code from your authenticator app.");
    const code = screen.getByRole("textbox", { name: "Code from the authenticator app" }) as HTMLInputElement;
    await waitFor(() => expect(document.activeElement).toBe(code));
    fireEvent.input(code, { target: { value: "ab12 34567890" } });
    expect(code.value).toBe("123456");
    fireEvent.submit(container.querySelector("form")!);
    await screen.findByText(/two-factor code is wrong/);
    expect(fakeBridge.callsOf("account_login")).toEqual([
      { login: " steve ", password: "secret", code: null },
      { login: " steve ", password: "secret", code: "123456" },
    ]);
    expect((screen.getByRole("textbox", { name: "Code from the authenticator app" }) as HTMLInputElement).value).toBe("");
  });

  it("keeps typed values and the code field across tabs and clears the error", async () => {
    fakeBridge.fail("account_login", { code: "totp_code_required", message: "x" });
    const { container } = render(<AuthForm />);
    fireEvent.input(screen.getByRole("textbox", { name: "Email or nickname" }), { target: { value: "steve" } });
    fireEvent.submit(container.querySelector("form")!);
    await screen.findByRole("alert");
    fireEvent.click(screen.getByRole("tab", { name: "Create account" }));
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.input(screen.getByRole("textbox", { name: /^Nickname/ }), { target: { value: "Alex" } });
    fireEvent.click(screen.getByRole("tab", { name: "Sign in" }));
    expect((screen.getByRole("textbox", { name: "Email or nickname" }) as HTMLInputElement).value).toBe("steve");
    screen.getByRole("textbox", { name: "Code from the authenticator app" });
    fireEvent.click(screen.getByRole("tab", { name: "Create account" }));
    expect((screen.getByRole("textbox", { name: /^Nickname/ }) as HTMLInputElement).value).toBe("Alex");
  });

  it("shows only the offline text when account_me fails", async () => {
    fakeBridge.fail("account_me", { code: "network", message: "down" });
    render(<AccountPage />);
    await screen.findByText("The server is not reachable. You can still play with your saved nickname.");
    expect(screen.queryByRole("tab")).toBeNull();
  });
});

describe("two-factor set-up", () => {
  it("shows the QR code as an image of a data address, never as markup", async () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>';
    fakeBridge.answer("account_totp_setup", { secret: "ABC", otpauth_url: "otpauth://x", qr_svg: svg });
    const { container } = render(<TotpPanel me={me} />);
    fireEvent.click(screen.getByRole("button", { name: "Set up" }));
    const image = (await screen.findByRole("img", { name: "QR code for the authenticator app" })) as HTMLImageElement;
    expect(image.getAttribute("src")).toBe(qrImageSource(svg));
    expect(image.getAttribute("src")!.startsWith("data:image/svg+xml;charset=utf-8,%3Csvg")).toBe(true);
    expect(container.querySelector("svg script, script")).toBeNull();
    expect((container.querySelector("details") as HTMLDetailsElement).open).toBe(false);
  });

  it("opens the manual key when there is no picture", async () => {
    fakeBridge.answer("account_totp_setup", { secret: "ABC", otpauth_url: "otpauth://x", qr_svg: null });
    const { container } = render(<TotpPanel me={me} />);
    fireEvent.click(screen.getByRole("button", { name: "Set up" }));
    await screen.findByText("ABC");
    expect(screen.queryByRole("img", { name: "QR code for the authenticator app" })).toBeNull();
    expect((container.querySelector("details") as HTMLDetailsElement).open).toBe(true);
  });
});

describe("account center", () => {
  it("pages the ledger: 20 entries offer older ones, an empty page hides the button and adds nothing", async () => {
    const first = Array.from({ length: 20 }, (_, index) => entry(100 - index));
    fakeBridge.answer("shop_balance", { balance: 0, coins: 5, gems: 1, daily: null });
    fakeBridge.on("shop_ledger", (args) => (args.before === null ? first : []));
    render(<BalanceLedgerPanel />);
    fireEvent.click(await screen.findByRole("button", { name: "Older entries" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Older entries" })).toBeNull());
    expect(fakeBridge.callsOf("shop_ledger")).toEqual([{ before: null, limit: 20 }, { before: 81, limit: 20 }]);
    expect(screen.getAllByRole("listitem")).toHaveLength(20);
  });

  it("signs out one device and calls nothing when signing out everywhere is cancelled", async () => {
    fakeBridge.answer("account_sessions", [
      { id: "s1", device_name: "Desk", created_at: "", last_used_at: "" },
      { id: "s2", device_name: null, created_at: "", last_used_at: "" },
    ]).answer("account_revoke_session", null);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    render(<DevicesPanel />);
    await screen.findByText("Unknown device");
    fireEvent.click(screen.getAllByRole("button", { name: "Sign out" })[0]!);
    await waitFor(() => expect(screen.queryByText("Desk")).toBeNull());
    screen.getByText("Unknown device");
    expect(fakeBridge.callsOf("account_revoke_session")).toEqual([{ id: "s1" }]);
    expect(fakeBridge.callsOf("account_sessions")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Sign out everywhere" }));
    expect(confirm).toHaveBeenCalledWith("Sign out on every device, this one included?");
    expect(fakeBridge.callsOf("account_revoke_all")).toHaveLength(0);
  });

  it("lists raw kinds, coins for a missing currency, signs and the missing ip", () => {
    const { container } = render(
      <>
        <LedgerList entries={[entry(1, { kind: "bonus", amount: -3, currency: undefined as never }), entry(2, { amount: 7, note: "gift" })]} />
        <SignInList items={[{ success: false, ip: null, device_name: null, created_at: "" }]} />
      </>,
    );
    screen.getByText("bonus");
    expect(container.querySelector(".text-danger")!.textContent).toContain("-3");
    expect(screen.getAllByRole("img", { name: "Coins" })).toHaveLength(2);
    screen.getByText(/\+7/);
    screen.getByText("— · Unknown device");
  });
});
