import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { Instance, LoaderVersion } from "../src/api/types";
import { CreateInstanceForm } from "../src/pages/library/CreateInstanceForm";
import { deriveLoaderState, formatPlayTime, selectAfterReload } from "../src/pages/library/library";
import { LibraryPage } from "../src/pages/library/LibraryPage";
import { fakeBridge } from "./fakeBridge";

const instance = (id: string, extra: Partial<Instance> = {}): Instance => ({
  id, name: id, version: "1.21.4", loader: { kind: "vanilla" }, memoryMb: null, lastPlayed: null, playTimeSecs: 0, ...extra,
});
const versions = [{ id: "1.21.4", kind: "release", releaseTime: "" }, { id: "1.20.1", kind: "release", releaseTime: "" }];

beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => undefined));

describe("library helpers", () => {
  it.each([
    [7530, "2 h 5 min"],
    [59, "0 min"],
    [3600, "1 h 0 min"],
  ])("formatPlayTime(%i) is %s", (seconds, text) => {
    expect(formatPlayTime(seconds)).toBe(text);
  });

  const list = [instance("a"), instance("b")];
  it.each([
    ["the preferred id, even when it is gone", list, "b", "deleted", "deleted"],
    ["the previous id while it is listed", list, "b", undefined, "b"],
    ["the first instance when the previous one is gone", list, "x", undefined, "a"],
    ["the first instance on the first answer", list, null, undefined, "a"],
    ["nothing for an empty list", [], "a", undefined, null],
  ] as const)("a reload selects %s", (_, instances, previous, preferred, expected) => {
    expect(selectAfterReload(instances, previous, preferred)).toBe(expected);
  });

  const v = (version: string, stable: boolean): LoaderVersion => ({ version, stable });
  const lists = { fabric: [v("0.17", false), v("0.16", true)], quilt: [v("0.3b", false)], neoForge: [], forge: null };
  it.each([
    ["the first stable entry by default", "fabric", "", "0.16"],
    ["the picked entry while listed", "fabric", "0.17", "0.17"],
    ["the first entry when none is stable", "quilt", "", "0.3b"],
    ["nothing for a failed list", "forge", "", null],
  ] as const)("the effective loader version is %s", (_, loader, choice, expected) => {
    expect(deriveLoaderState({ version: "1.21.4", loaders: lists }, "1.21.4", loader, choice).effectiveVersion).toBe(expected);
  });

  it("counts only empty lists as unavailable, and none while the lists are for another version", () => {
    const ready = deriveLoaderState({ version: "1.21.4", loaders: lists }, "1.21.4", "forge", "");
    expect(ready.unavailable).toEqual(["neoForge"]);
    expect(ready.checkFailed).toBe(true);
    const pending = deriveLoaderState({ version: "1.20.1", loaders: lists }, "1.21.4", "neoForge", "");
    expect(pending).toMatchObject({ ready: false, unavailable: [], fallBack: false, effectiveVersion: null });
  });
});

function deferredLoaders() {
  const pending = new Map<string, (list: LoaderVersion[]) => void>();
  fakeBridge.on("loader_versions", (args) => new Promise((resolve) => pending.set(`${args.loader}@${args.gameVersion}`, resolve)));
  return (gameVersion: string, answers: Record<string, LoaderVersion[]>) =>
    act(async () => {
      for (const [loader, list] of Object.entries(answers)) pending.get(`${loader}@${gameVersion}`)!(list);
    });
}

describe("create form", () => {
  const build = [{ version: "0.16.9", stable: true }];

  it("drops a loader answer for a version no longer chosen and falls back to vanilla where there is no build", async () => {
    fakeBridge.answer("minecraft_versions", versions).answer("create_instance", instance("new"));
    const answer = deferredLoaders();
    render(<CreateInstanceForm onCreated={() => undefined} onCancel={() => undefined} />);
    const versionSelect = (await screen.findByRole("combobox", { name: "Minecraft version" })) as HTMLSelectElement;
    await waitFor(() => expect(fakeBridge.callsOf("loader_versions")).toHaveLength(4));
    fireEvent.change(versionSelect, { target: { value: "1.20.1" } });
    await waitFor(() => expect(fakeBridge.callsOf("loader_versions")).toHaveLength(8));

    await answer("1.20.1", { fabric: build, quilt: build, neoForge: build, forge: [] });
    const forge = screen.getByRole("button", { name: "Forge" }) as HTMLButtonElement;
    await waitFor(() => expect(forge.disabled).toBe(true));
    // 1.21.4's answer comes last, for a version no longer chosen: it must not replace 1.20.1's lists.
    await answer("1.21.4", { fabric: [], quilt: [], neoForge: [], forge: build });
    await act(async () => await new Promise((resolve) => setTimeout(resolve, 0)));
    expect(forge.disabled).toBe(true);
    expect(forge.title).toBe("Forge has no build for Minecraft 1.20.1 yet");
    screen.getByText("No build for Minecraft 1.20.1 yet: Forge. Pick another version or wait for an update.");

    fireEvent.click(screen.getByRole("button", { name: "Fabric" }));
    expect(screen.getByRole("button", { name: "Fabric" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.change(versionSelect, { target: { value: "1.21.4" } });
    await answer("1.21.4", { fabric: [], quilt: build, neoForge: build, forge: build });
    await waitFor(() => expect(screen.getByRole("button", { name: "Vanilla" }).getAttribute("aria-pressed")).toBe("true"));

    fireEvent.input(screen.getByRole("textbox", { name: "Name" }), { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(fakeBridge.callsOf("create_instance")).toHaveLength(1));
    expect(fakeBridge.callsOf("create_instance")[0]).toEqual({ name: "Minecraft 1.21.4", version: "1.21.4", loader: { kind: "vanilla" } });
  });

  it("refuses to create with a loader whose list failed and sends the effective version otherwise", async () => {
    fakeBridge.answer("minecraft_versions", versions).answer("create_instance", instance("new"));
    fakeBridge.on("loader_versions", (args) => {
      if (args.loader === "quilt") throw { code: "network", message: "down" };
      return [{ version: "0.18-beta", stable: false }];
    });
    render(<CreateInstanceForm onCreated={() => undefined} onCancel={() => undefined} />);
    await waitFor(() => expect(fakeBridge.callsOf("loader_versions")).toHaveLength(4));
    fireEvent.click(await screen.findByRole("button", { name: "Quilt" }));
    await screen.findByText("Could not get Quilt versions. Check your connection and try again.");
    expect((screen.getByRole("button", { name: "Create" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Fabric" }));
    await screen.findByRole("option", { name: "0.18-beta (beta)" });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(fakeBridge.callsOf("create_instance")).toHaveLength(1));
    expect(fakeBridge.callsOf("create_instance")[0].loader).toEqual({ kind: "fabric", version: "0.18-beta" });
  });
});

describe("library page", () => {
  it("selects the first instance, keeps the rename button off for a padded name and needs two presses to delete", async () => {
    let listed = [instance("alpha", { name: "Alpha", playTimeSecs: 7530, memoryMb: 4096 }), instance("beta")];
    fakeBridge.on("list_instances", () => listed).answer("list_mods", []).answer("delete_instance", null);
    render(<LibraryPage />);
    await screen.findByRole("heading", { name: "Alpha" });
    screen.getByText(/Played: 2 h 5 min · Last played: never/);
    screen.getByText("Own memory limit: 4.0 GB");
    const rename = screen.getByRole("textbox", { name: "Name" });
    fireEvent.input(rename, { target: { value: "  Alpha " } });
    expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(fakeBridge.callsOf("delete_instance")).toHaveLength(0);
    listed = [instance("beta")];
    fireEvent.click(screen.getByRole("button", { name: "Delete with worlds and mods?" }));
    await waitFor(() => expect(fakeBridge.callsOf("list_instances")).toHaveLength(2));
    expect(fakeBridge.callsOf("delete_instance")).toEqual([{ instanceId: "alpha" }]);
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Alpha" })).toBeNull());
    expect(screen.queryByRole("button", { name: /PLAY/ })).toBeNull();
  });
});
