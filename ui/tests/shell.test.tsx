import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { AppRoutes } from "../src/shell/AppRoutes";
import { NavRailItem } from "../src/shell/NavRail";
import { isRouteActive, sectionColor, sectionColors } from "../src/shell/sections";
import { serverTooltip } from "../src/shell/StatusBar";
import { chooseBanner, selfUpdatePercent, type BannerState } from "../src/shell/updateState";
import { UpdateBanners } from "../src/shell/UpdateBanners";
import { Play } from "lucide-preact";
import { fakeBridge } from "./fakeBridge";
import theme from "../src/styles/theme.css?raw";

const go = async (hash: string) => {
  await act(async () => {
    location.hash = hash;
    window.dispatchEvent(new HashChangeEvent("hashchange"));
  });
};

beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => undefined));

describe("routes and sections", () => {
  it.each([
    ["/", "/", true],
    ["/", "/settings", false],
    ["/staff", "/staff/users", true],
    ["/staff", "/staffing", false],
    ["/library", "/library", true],
  ])("entry %s is active on %s: %s", (route, path, active) => {
    expect(isRouteActive(route, path)).toBe(active);
  });

  it.each([
    ["/", "accent"],
    ["/staff/users", "violet"],
    ["/settings", "accent"],
    ["/account", "accent"],
    ["/logs", "lime"],
  ])("the page area of %s has the %s accent", (path, color) => {
    expect(sectionColor(path)).toBe(color);
  });

  it("has a stylesheet accent for every section color", () => {
    for (const color of new Set([...sectionColors.map(([, c]) => c), sectionColor("/")])) {
      expect(theme).toContain(`.qm-page[data-section="${color}"] { --section: var(--color-${color}); }`);
    }
  });

  it("marks an active rail item as the current page", () => {
    render(<NavRailItem route="/news" label="News" icon={Play} path="/news" />);
    const link = screen.getByRole("link", { name: "News" });
    expect(link.getAttribute("aria-current")).toBe("page");
    expect(link.getAttribute("href")).toBe("#/news");
  });

  it("renders nothing at all for an unknown location and the layout for a known one", async () => {
    await go("#/staff/unknown");
    const { container } = render(<AppRoutes />);
    expect(container.innerHTML).toBe("");
    await go("#/logs");
    expect(screen.getByRole("navigation", { name: "Main navigation" })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Game log" })).toBeTruthy();
    expect(screen.getByRole("main").getAttribute("data-section")).toBe("lime");
    expect(screen.getByRole("main").getAttribute("style")).toBeNull();
    expect(fakeBridge.callsOf("account_me")).toHaveLength(1);
    await go("#/settings");
    expect(fakeBridge.callsOf("account_me")).toHaveLength(1);
    await go("#/unknown");
    expect(container.innerHTML).toBe("");
  });

  it("shows the staff entry only for a signed-in moderator", async () => {
    fakeBridge.answer("account_me", {
      platform_user_id: "u", email: "m@example.org", created_at: "", role: "moderator", game_profile: null,
    });
    await go("#/staff/users");
    render(<AppRoutes />);
    const staff = await screen.findByRole("link", { name: "Staff area" });
    expect(staff.getAttribute("aria-current")).toBe("page");
    expect(screen.getByRole("main").getAttribute("data-section")).toBe("violet");
    expect(screen.getByRole("main").getAttribute("style")).toBeNull();
    await go("#/");
  });

  it("the window buttons ask the bridge for their operation", async () => {
    await go("#/logs");
    render(<AppRoutes />);
    fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
    fireEvent.click(screen.getByRole("button", { name: "Maximize" }));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(fakeBridge.windowOperations).toEqual(["minimize", "toggleMaximize", "close"]);
    await go("#/");
  });
});

describe("update banners", () => {
  const base: BannerState = { status: null, offer: null, putOff: false, install: { phase: "idle" } };
  const offer = { current: "0.1.43", version: "0.2.0", notes: "Faster downloads", canInstall: true, downloadUrl: "https://dl.example.org/q.exe" };
  const tooOld = { status: "tooOld" as const, current: "0.1.0", latest: "0.2.0", min: "0.1.40" };

  it.each([
    ["nothing known", base, "none"],
    ["up to date", { ...base, status: { ...tooOld, status: "upToDate" as const } }, "none"],
    ["an offer before tooOld", { ...base, offer, status: tooOld }, "selfUpdate"],
    ["tooOld after Later", { ...base, offer, status: tooOld, putOff: true }, "version"],
    ["a running install after Later", { ...base, offer, putOff: true, install: { phase: "installing" as const } }, "selfUpdate"],
  ])("%s", (_, state, expected) => {
    expect(chooseBanner(state)).toBe(expected);
  });

  it.each([
    [50, 200, "25%"],
    [300, 200, "100%"],
    [1, 200, "1%"],
    [10, null, ""],
    [10, 0, ""],
  ])("progress %d of %j reads %j", (downloaded, total, expected) => {
    expect(selfUpdatePercent(downloaded, total)).toBe(expected);
  });

  it("shows the tooOld alert only after the offer is put off", async () => {
    fakeBridge.answer("launcher_update", tooOld).answer("self_update_check", offer);
    render(<UpdateBanners />);
    await screen.findByText("Quillmarsh 0.2.0 is ready to install (you have 0.1.43).");
    expect(screen.getByText("What's new")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    expect(screen.getByRole("alert").textContent).toBe(
      "This launcher (0.1.0) is too old for the server. Update to 0.1.40 or newer to play.",
    );
  });

  it("installs with progress and shows a failure's text with the buttons back", async () => {
    let fail: (error: unknown) => void = () => undefined;
    fakeBridge.answer("launcher_update", null).answer("self_update_check", offer);
    fakeBridge.on("self_update_install", () => new Promise((_, reject) => (fail = reject)));
    render(<UpdateBanners />);
    fireEvent.click(await screen.findByRole("button", { name: "Update and restart" }));
    expect(screen.getByText("Downloading the update…")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Later" })).toBeNull();
    act(() => fakeBridge.channels[0]!.send({ event: "progress", data: { downloaded: 21, total: 50 } }));
    expect(screen.getByText("Downloading the update… 42%")).toBeTruthy();
    act(() => fakeBridge.channels[0]!.send({ event: "installing" }));
    expect(screen.getByText("Installing the update. The launcher will restart by itself.")).toBeTruthy();
    await act(async () => fail({ code: "busy", message: "close the game before updating the launcher" }));
    expect(screen.getByRole("alert").textContent).toContain("Close the game and wait for downloads to finish first.");
    expect(screen.getByRole("button", { name: "Update and restart" })).toBeTruthy();
  });

  it("a portable build offers Download through open_external", async () => {
    fakeBridge.answer("launcher_update", null).answer("self_update_check", { ...offer, canInstall: false }).answer("open_external", null);
    render(<UpdateBanners />);
    fireEvent.click(await screen.findByRole("button", { name: "Download" }));
    expect(screen.getByText(/This is the portable version/)).toBeTruthy();
    expect(fakeBridge.callsOf("open_external")).toEqual([{ url: "https://dl.example.org/q.exe" }]);
  });

  it("shows no bar when both checks fail", async () => {
    fakeBridge.fail("launcher_update", { code: "network", message: "x" }).fail("self_update_check", { code: "update", message: "y" });
    const { container } = render(<UpdateBanners />);
    await waitFor(() => expect(fakeBridge.calls).toHaveLength(2));
    expect(container.innerHTML).toBe("");
  });
});

describe("server indicator tooltip", () => {
  it("lists url, latency, error and the offline hint, leaving out what is missing", () => {
    expect(serverTooltip({ state: "offline", url: "https://api.example.org", latencyMs: null, error: "cannot reach" })).toBe(
      "https://api.example.org\ncannot reach\nAccounts, news and the store are unavailable. Offline play still works.\nClick to check again",
    );
    expect(serverTooltip({ state: "online", url: "", latencyMs: 0, error: null })).toBe("0 ms\nClick to check again");
    expect(serverTooltip(null)).toBe("Click to check again");
  });
});
