import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/preact";
import type { Me, Role } from "../src/api/types";
import { StaffRoute } from "../src/pages/staff/routes";
import { accountStore, type AccountState } from "../src/stores/account";
import { fakeBridge } from "./fakeBridge";

const me = (role: Role, totp_enabled = true): Me => ({
  platform_user_id: "00000000-0000-4000-8000-000000000001", email: "staff@example.org", created_at: "2026-01-01T00:00:00Z",
  role, totp_enabled, email_verified: true, game_profile: null,
});

function withoutTotpFlag(user: Me): Me {
  const { totp_enabled: _, ...rest } = user;
  return rest;
}

function openAt(path: string, state: AccountState) {
  location.hash = `#${path}`;
  accountStore.set(state);
  return render(<StaffRoute />);
}

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

describe("staff gate", () => {
  it.each([
    ["loading", { status: "loading" }, "Checking your session…"],
    ["offline", { status: "offline" }, "The server is not reachable. You can still play with your saved nickname."],
    ["signed out", { status: "signedOut" }, "Sign in with a staff account to open this section."],
    ["a player", { status: "signedIn", me: me("player") }, "This section is for moderators and admins."],
    ["staff without codes", { status: "signedIn", me: me("admin", false) }, /two-factor codes turned on/],
    ["staff with the flag absent", { status: "signedIn", me: withoutTotpFlag(me("moderator")) }, /two-factor codes turned on/],
  ] as [string, AccountState, string | RegExp][])("%s sees only its message", (_, state, text) => {
    openAt("/staff/users", state);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole("navigation")).toBeNull();
    expect(fakeBridge.callsOf("staff_users")).toEqual([]);
  });

  it("links staff without two-factor codes to the account page", () => {
    openAt("/staff/users", { status: "signedIn", me: me("moderator", false) });
    expect(screen.getByRole("link", { name: "Turn on two-factor codes" }).getAttribute("href")).toBe("#/account");
  });

  it("refreshes the account once on entering and not on a tab change", async () => {
    openAt("/staff/users", { status: "signedIn", me: me("admin") });
    location.hash = "#/staff/news";
    await screen.findByRole("button", { name: "New post" });
    expect(fakeBridge.callsOf("account_me")).toHaveLength(1);
  });

  it.each([
    ["moderator", ["Users", "News", "Comments"]],
    ["admin", ["Dashboard", "Users", "News", "Comments", "Modpacks", "Shop", "Console", "Audit log"]],
  ] as [Role, string[]][])("a %s sees its tabs", (role, tabs) => {
    openAt("/staff/users", { status: "signedIn", me: me(role) });
    const nav = screen.getByRole("navigation", { name: "Staff" });
    expect([...nav.querySelectorAll("a")].map((a) => a.textContent)).toEqual(tabs);
    expect(nav.querySelector("[aria-current=page]")?.textContent).toBe("Users");
  });
});

describe("staff redirects", () => {
  it.each([
    ["moderator", "/staff", "/staff/users"],
    ["admin", "/staff", "/staff/dashboard"],
    ["moderator", "/staff/dashboard", "/staff/users"],
    ["moderator", "/staff/modpacks", "/staff/users"],
    ["moderator", "/staff/shop", "/staff/users"],
    ["moderator", "/staff/console", "/staff/users"],
    ["moderator", "/staff/audit", "/staff/users"],
  ] as [Role, string, string][])("a %s at %s lands on %s, replacing the entry", async (role, from, to) => {
    location.hash = "#/elsewhere";
    const entries = history.length;
    openAt(from, { status: "signedIn", me: me(role) });
    const pushedForOpening = history.length - entries;
    await waitFor(() => expect(location.hash).toBe(`#${to}`));
    expect(history.length - entries).toBe(pushedForOpening);
  });

  it("shows an admin page to an admin without redirecting", async () => {
    fakeBridge.answer("staff_audit", []);
    openAt("/staff/audit", { status: "signedIn", me: me("admin") });
    await screen.findByText("Nothing here yet.");
    expect(location.hash).toBe("#/staff/audit");
  });
});
