import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { Me } from "../src/api/types";
import { accountStore } from "../src/stores/account";
import { ReauthHost } from "../src/stores/ReauthDialog";
import { reauthStore, withReauth } from "../src/stores/reauth";
import { fakeBridge } from "./fakeBridge";

const staff: Me = {
  platform_user_id: "u", email: "mod@example.org", created_at: "2026-01-01T00:00:00Z", role: "moderator",
  totp_enabled: true, email_verified: true, game_profile: null,
};

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  reauthStore.set({ pending: null });
  accountStore.set({ status: "signedIn", me: staff });
});

async function openDialog() {
  let runs = 0;
  const operation = vi.fn(() => (++runs === 1 ? Promise.reject({ code: "reauth_required", message: "x" }) : Promise.resolve("ok")));
  render(<ReauthHost />);
  let result!: Promise<string>;
  await act(async () => {
    result = withReauth(operation);
  });
  return { operation, result };
}

const submit = () => fireEvent.submit(screen.getByRole("dialog"));

describe("ReauthDialog", () => {
  it("lets the browser refuse a five-digit code and accepts six digits with a space", async () => {
    await openDialog();
    const [password, code] = [screen.getByLabelText("Password"), screen.getByLabelText("6-digit code")] as HTMLInputElement[];
    fireEvent.input(password!, { target: { value: "secret" } });
    fireEvent.input(code!, { target: { value: "12345" } });
    expect((screen.getByRole("dialog") as HTMLFormElement).checkValidity()).toBe(false);
    fireEvent.input(code!, { target: { value: "123 456" } });
    expect((screen.getByRole("dialog") as HTMLFormElement).checkValidity()).toBe(true);
  });

  it("confirms with the typed password and code, then the operation runs again", async () => {
    const { operation, result } = await openDialog();
    fakeBridge.answer("account_reauth", null);
    fireEvent.input(screen.getByLabelText("Password"), { target: { value: " secret " } });
    fireEvent.input(screen.getByLabelText("6-digit code"), { target: { value: "123 456" } });
    submit();
    await expect(result).resolves.toBe("ok");
    expect(fakeBridge.callsOf("account_reauth")).toEqual([{ password: " secret ", code: "123 456" }]);
    expect(operation).toHaveBeenCalledTimes(2);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("empties the code after totp_invalid and keeps the password", async () => {
    await openDialog();
    fakeBridge.fail("account_reauth", { code: "totp_invalid", message: "bad code" });
    fireEvent.input(screen.getByLabelText("Password"), { target: { value: "secret" } });
    fireEvent.input(screen.getByLabelText("6-digit code"), { target: { value: "123456" } });
    submit();
    await screen.findByText(/two-factor code is wrong/);
    expect((screen.getByLabelText("Password") as HTMLInputElement).value).toBe("secret");
    expect((screen.getByLabelText("6-digit code") as HTMLInputElement).value).toBe("");
  });

  it("replaces the fields with a notice after totp_required; the link cancels", async () => {
    const { result } = await openDialog();
    fakeBridge.fail("account_reauth", { code: "totp_required", message: "enable 2fa" });
    fireEvent.input(screen.getByLabelText("Password"), { target: { value: "secret" } });
    fireEvent.input(screen.getByLabelText("6-digit code"), { target: { value: "123456" } });
    submit();
    const link = await screen.findByRole("link", { name: "Open Account" });
    expect(screen.queryByLabelText("Password")).toBeNull();
    expect(screen.queryByRole("button", { name: "Confirm" })).toBeNull();
    fireEvent.click(link);
    await expect(result).rejects.toEqual({ code: "reauth_required", message: "x" });
  });

  it("sends no code for an account without two-factor codes", async () => {
    accountStore.set({ status: "signedIn", me: { ...staff, totp_enabled: false } });
    await openDialog();
    expect(screen.queryByLabelText("6-digit code")).toBeNull();
    fakeBridge.answer("account_reauth", null);
    fireEvent.input(screen.getByLabelText("Password"), { target: { value: "pw" } });
    submit();
    await waitFor(() => expect(fakeBridge.callsOf("account_reauth")).toEqual([{ password: "pw", code: null }]));
  });
});

describe("ReauthDialog keyboard", () => {
  it("focuses the password on open, keeps Tab inside and gives focus back when closed", async () => {
    const behind = document.createElement("button");
    behind.textContent = "Behind";
    const pressed = vi.fn();
    behind.addEventListener("keydown", pressed);
    document.body.append(behind);
    behind.focus();
    const { result } = await openDialog();
    const password = screen.getByLabelText("Password");
    expect(document.activeElement).toBe(password);

    const controls = [password, screen.getByLabelText("6-digit code"), screen.getByRole("button", { name: "Cancel" }), screen.getByRole("button", { name: "Confirm" })];
    controls.at(-1)!.focus();
    fireEvent.keyDown(controls.at(-1)!, { key: "Tab" });
    expect(document.activeElement).toBe(password);
    fireEvent.keyDown(password, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(controls.at(-1));

    // A key aimed at the page behind never reaches it.
    fireEvent.keyDown(behind, { key: "Enter" });
    expect(pressed).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await expect(result).rejects.toEqual({ code: "reauth_required", message: "x" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(document.activeElement).toBe(behind);
    behind.remove();
  });
});
