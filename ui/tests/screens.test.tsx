import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { render as renderWithoutAct } from "preact";
import type { GameServer, Settings } from "../src/api/types";
import { HomePage } from "../src/pages/home/HomePage";
import { preselectVersion, serverPlayLabel } from "../src/pages/home/versionChoice";
import { GameLogPage } from "../src/pages/GameLogPage";
import { memoryCaption, SettingsPage } from "../src/pages/SettingsPage";
import { textDictionary } from "../src/i18n/texts";
import { accountStore } from "../src/stores/account";
import { applyGameEvent, gameStore } from "../src/stores/game";
import { logChunkSize } from "../src/stores/logLines";
import { fakeBridge } from "./fakeBridge";

const initialGame = { ...gameStore.get() };
const settings: Settings = { nickname: "Steve", memoryMb: 4096, concurrency: 8, lastVersion: null, proxyMode: "system", proxyUrl: "" };
const versions = [{ id: "26.4", kind: "release", releaseTime: "" }, { id: "1.21.1", kind: "release", releaseTime: "" }];
const server: GameServer = {
  slug: "quillmarsh", name: "Quillmarsh", description: null, image_url: null, tags: [], address: "play.example.org",
  modpack: { slug: "quillmarsh", version: "1.0.0" }, minecraft_version: "26.3", loader: { kind: "neoforge", version: "21.1" },
  status: null,
};

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  gameStore.set({ ...initialGame });
  accountStore.set({ status: "signedOut" });
});

describe("home", () => {
  it.each([
    [["26.4", "1.21.1"], "1.21.1", "1.21.1"],
    [["26.4", "1.21.1"], "1.8.9", "26.4"],
    [["26.4"], null, "26.4"],
    [[], "1.21.1", null],
  ])("preselects from %j with lastVersion %j", (ids, last, expected) => {
    expect(preselectVersion(ids.map((id) => ({ id, kind: "release", releaseTime: "" })), last)).toBe(expected);
  });

  it.each([
    ["idle", null, "Install & play"],
    ["idle", "1.0.0", "Play"],
    ["exited", "0.9.0", "Update & play"],
    ["installing", "1.0.0", "Preparing…"],
    ["running", null, "Playing"],
  ] as const)("server button in phase %s with %j installed", (phase, installedVersion, label) => {
    expect(serverPlayLabel(phase, { instanceId: "i", installedVersion }, server)).toBe(label);
  });

  it("shows only the version card without servers, with the nickname hint and a disabled button", async () => {
    fakeBridge.answer("servers", []).answer("minecraft_versions", versions).answer("get_settings", { ...settings, nickname: "" });
    render(<HomePage />);
    await screen.findByText("Set your nickname first.");
    expect(screen.getByRole("link", { name: "Open settings" }).getAttribute("href")).toBe("#/settings");
    expect((screen.getByRole("button", { name: "Play" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText("Back to the server")).toBeNull();
    expect(fakeBridge.callsOf("minecraft_versions")).toEqual([{ includeSnapshots: false }]);
  });

  it("plays the selected version and keeps a chosen version through Retry", async () => {
    fakeBridge.fail("servers", { code: "network", message: "x" }).answer("get_settings", settings).fail("minecraft_versions", { code: "offline", message: "down" });
    render(<HomePage />);
    await screen.findByText("Could not load the version list");
    fakeBridge.answer("minecraft_versions", versions);
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    const select = (await screen.findByRole("combobox")) as HTMLSelectElement;
    expect(select.value).toBe("26.4");
    fireEvent.change(select, { target: { value: "1.21.1" } });
    fireEvent.click(screen.getByRole("button", { name: "Play" }));
    expect(fakeBridge.callsOf("play")[0].versionId).toBe("1.21.1");
    expect(screen.getByRole("heading", { name: "Minecraft 1.21.1" })).toBeTruthy();
  });

  it("shows the server card: sign-in link while signed out, neoforge badge, unknown status", async () => {
    fakeBridge.answer("servers", [server]).answer("server_local", { instanceId: null, installedVersion: null });
    render(<HomePage />);
    const link = await screen.findByRole("link", { name: "Sign in to play" });
    expect(link.getAttribute("href")).toBe("#/account");
    expect(screen.getByText("Neoforge").className).toContain("tone-accent");
    expect(screen.getByText("Status unknown")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Play another version" }));
    expect(screen.getByRole("button", { name: "Back to the server" })).toBeTruthy();
  });

  it("asks server_local again after a session and disables play without a published version", async () => {
    accountStore.set({ status: "signedIn", me: { platform_user_id: "u", email: "", created_at: "", role: "player", game_profile: null } });
    let local = { instanceId: null as string | null, installedVersion: null as string | null };
    fakeBridge.answer("servers", [server]).on("server_local", () => local).answer("play_server", { code: 0, crashReport: null });
    render(<HomePage />);
    fireEvent.click(await screen.findByRole("button", { name: "Install & play" }));
    local = { instanceId: "quillmarsh", installedVersion: "1.0.0" };
    await screen.findByRole("button", { name: "Play" });
    expect(fakeBridge.callsOf("server_local")).toEqual([{ modpack: "quillmarsh" }, { modpack: "quillmarsh" }]);
  });

  it("disables the server play button when the modpack has no version", async () => {
    accountStore.set({ status: "signedIn", me: { platform_user_id: "u", email: "", created_at: "", role: "player", game_profile: null } });
    fakeBridge.answer("servers", [{ ...server, modpack: { slug: "quillmarsh", version: null } }]);
    render(<HomePage />);
    expect(((await screen.findByRole("button", { name: "Install & play" })) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("game log", () => {
  it("shows exit code, crash report, error and stderr lines, scrolling to the end for each line", async () => {
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    gameStore.update({ exit: { code: null, crashReport: "/data/crash.txt" }, error: "The game could not start. See the game log for details." });
    render(<GameLogPage />);
    expect(screen.getByText("Start the game to see its log here.")).toBeTruthy();
    expect(screen.getByText("—")).toBeTruthy();
    expect(screen.getByText("/data/crash.txt")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain("could not start");
    const before = scrolled.mock.calls.length;
    act(() => applyGameEvent({ event: "log", data: { stream: "stderr", line: "  indented error" } }));
    expect(screen.getByText("indented error", { exact: false }).className).toContain("text-danger");
    expect(scrolled.mock.calls.length).toBe(before + 1);
  });

  it("draws the newest 5,000 lines in order as they come in batches", () => {
    render(<GameLogPage />);
    const lines = Array.from({ length: 5_300 }, (_, i) => `line ${i + 1}`);
    for (const batch of [lines.slice(0, 130), lines.slice(130, 131), lines.slice(131, 5_100), lines.slice(5_100)]) {
      act(() => batch.forEach((line) => applyGameEvent({ event: "log", data: { stream: "stdout", line } })));
    }
    expect([...document.querySelectorAll(".log-line")].map((row) => row.textContent)).toEqual(lines.slice(300));
  });

  it("makes rows for the chunks at the end, and for another once it comes near the view", () => {
    const watched = new Map<Element, IntersectionObserverCallback>();
    vi.stubGlobal("IntersectionObserver", class {
      constructor(private readonly callback: IntersectionObserverCallback) {}
      observe(target: Element) { watched.set(target, this.callback); }
      disconnect() { for (const [target, callback] of watched) if (callback === this.callback) watched.delete(target); }
    });
    try {
      render(<GameLogPage />);
      // Six full chunks waiting, then a full one and a part of one at the end.
      const lines = Array.from({ length: 7.5 * logChunkSize }, (_, i) => `line ${i + 1}`);
      act(() => lines.forEach((line) => applyGameEvent({ event: "log", data: { stream: "stdout", line } })));
      const shown = () => [...document.querySelectorAll(".log-line")].map((row) => row.textContent);
      expect(shown()).toEqual(lines.slice(6 * logChunkSize));
      const waiting = [...document.querySelectorAll<HTMLElement>(".log-chunk:empty")];
      expect(waiting.map((chunk) => chunk.style.height)).toEqual(Array(6).fill(`${logChunkSize * 20}px`));
      expect([...watched.keys()]).toEqual(waiting);

      const third = waiting[2]!;
      act(() => watched.get(third)!([{ isIntersecting: true, target: third } as unknown as IntersectionObserverEntry], {} as IntersectionObserver));
      expect(shown()).toEqual([...lines.slice(2 * logChunkSize, 3 * logChunkSize), ...lines.slice(6 * logChunkSize)]);
      expect(watched.has(third)).toBe(false);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("draws the lines that came between its first render and its subscription", async () => {
    const root = document.body.appendChild(document.createElement("div"));
    // Outside act the page subscribes only after the next frame, as it does in the window.
    renderWithoutAct(<GameLogPage />, root);
    const lines = ["first", "second", "third"];
    for (const line of lines) applyGameEvent({ event: "log", data: { stream: "stdout", line } });
    const shown = () => [...root.querySelectorAll(".log-line")].map((row) => row.textContent);
    await waitFor(() => expect(shown()).toEqual(lines));
    renderWithoutAct(null, root);
    root.remove();
  });
});

describe("settings", () => {
  it.each([
    [1024, "1.0 GB"],
    [4608, "4.5 GB"],
    [3000, "2.9 GB"],
    [16384, "16.0 GB"],
  ])("memory %d MB reads %s", (mb, caption) => {
    expect(memoryCaption(mb)).toBe(caption);
  });

  it("writes the memory unit in the page's language", () => {
    expect(memoryCaption(4096, textDictionary.ru.settings.gigabytes)).toBe("4.0 ГБ");
  });

  async function openSettings(loaded: Settings) {
    fakeBridge.answer("get_settings", loaded).answer("app_info", { launcherVersion: "0.1.43", coreVersion: "0.1.0", dataDir: null, os: "linux", arch: "x86_64" });
    fakeBridge.on("offline_uuid", ({ nickname }) => ({ nickname, offlineUuid: `uuid-of-${nickname}` }));
    render(<SettingsPage />);
    return (await screen.findByLabelText("Offline nickname")) as HTMLInputElement;
  }

  it("saves the trimmed nickname, keeps the field as typed and shows the new identity", async () => {
    const nickname = await openSettings({ ...settings, proxyMode: "manual", proxyUrl: " socks5://127.0.0.1:1080 " });
    await screen.findByText("uuid-of-Steve");
    fakeBridge.answer("save_settings", null);
    fireEvent.input(nickname, { target: { value: " Alex_2 " } });
    fireEvent.change(screen.getByLabelText("Proxy"), { target: { value: "off" } });
    expect(screen.queryByLabelText("Proxy address")).toBeNull();
    fireEvent.submit(nickname.form!);
    await screen.findByText("Saved");
    expect(fakeBridge.callsOf("save_settings")).toEqual([
      { settings: { ...settings, nickname: "Alex_2", proxyMode: "off", proxyUrl: " socks5://127.0.0.1:1080 " } },
    ]);
    expect(nickname.value).toBe(" Alex_2 ");
    await screen.findByText("uuid-of-Alex_2");
    expect(screen.getAllByText("—")).toHaveLength(2);
  });

  it("shows the backend's refusal and no Saved", async () => {
    const nickname = await openSettings(settings);
    fakeBridge.fail("save_settings", { code: "core", message: "invalid nickname: length must be 3–16, got 2" });
    fireEvent.input(nickname, { target: { value: "ab" } });
    fireEvent.submit(nickname.form!);
    expect((await screen.findByRole("alert")).textContent).toContain("invalid nickname: length must be 3–16, got 2");
    expect(screen.queryByText("Saved")).toBeNull();
  });

  it.each(["0", "33", "2.5"])("a parallel-downloads value of %s keeps the form from being submitted", async (value) => {
    await openSettings(settings);
    const field = screen.getByLabelText("Parallel downloads") as HTMLInputElement;
    fireEvent.input(field, { target: { value } });
    expect(field.form!.checkValidity()).toBe(false);
  });

  it.each([
    ["installing", true],
    ["running", true],
    ["idle", false],
    ["exited", false],
    ["error", false],
  ] as const)("while the game session is %s, the language choice is locked: %s", async (phase, locked) => {
    gameStore.update({ phase });
    await openSettings(settings);
    const language = screen.getByLabelText("Language") as HTMLSelectElement;
    expect(language.disabled).toBe(locked);
    expect(screen.queryByText("The language can change once the game has closed.") !== null).toBe(locked);
    act(() => gameStore.update({ phase: locked ? "exited" : "running" }));
    expect(language.disabled).toBe(!locked);
  });

  it("keeps a stored memory above the slider's end unless the slider moves", async () => {
    const nickname = await openSettings({ ...settings, memoryMb: 24576 });
    expect(screen.getByText("Game memory: 24.0 GB")).toBeTruthy();
    fakeBridge.answer("save_settings", null);
    fireEvent.submit(nickname.form!);
    await waitFor(() => expect(fakeBridge.callsOf("save_settings")[0].settings.memoryMb).toBe(24576));
  });

  it("shows the error and a form with the defaults when get_settings fails, with language and About still there", async () => {
    fakeBridge.fail("get_settings", { code: "disk", message: "no data folder" }).answer("app_info", { launcherVersion: "0.1.43", coreVersion: "0.1.0", dataDir: "/d", os: "linux", arch: "x86_64" });
    render(<SettingsPage />);
    await screen.findByText(/Could not read or write game files/);
    expect((screen.getByLabelText("Offline nickname") as HTMLInputElement).value).toBe("");
    expect((screen.getByLabelText("Language") as HTMLSelectElement).value).toBe("en");
    await screen.findByText("linux / x86_64");
  });

  it("starts from the defaults when the file does not read, and Save sends them and clears the error", async () => {
    const reason = "invalid JSON: EOF while parsing a value at line 1 column 13";
    fakeBridge.fail("get_settings", { code: "corrupt", message: reason }).answer("app_info", { launcherVersion: "0.1.43", coreVersion: "0.1.0", dataDir: "/d", os: "linux", arch: "x86_64" });
    render(<SettingsPage />);
    const nickname = (await screen.findByLabelText("Offline nickname")) as HTMLInputElement;
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain("The settings file could not be read");
    expect(alert.textContent).toContain(reason);
    expect(alert.textContent).toContain("settings.json.bad");
    expect(nickname.value).toBe("");
    expect(screen.getByText("Game memory: 4.0 GB")).toBeTruthy();
    expect((screen.getByLabelText("Parallel downloads") as HTMLInputElement).value).toBe("8");
    expect((screen.getByLabelText("Proxy") as HTMLSelectElement).value).toBe("system");
    expect(fakeBridge.callsOf("offline_uuid")).toEqual([]);

    fakeBridge.answer("save_settings", null);
    fireEvent.submit(nickname.form!);
    await screen.findByText("Saved");
    expect(fakeBridge.callsOf("save_settings")).toEqual([
      { settings: { nickname: "", memoryMb: 4096, concurrency: 8, lastVersion: null, proxyMode: "system", proxyUrl: "" } },
    ]);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
