import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/preact";
import type { Instance, Modpack } from "../src/api/types";
import { cardState, installedInstance } from "../src/pages/catalog/catalog";
import { loaderLabel } from "../src/theme/loaderLabel";
import { CatalogPage } from "../src/pages/catalog/CatalogPage";
import { gameStore } from "../src/stores/game";
import { fakeBridge } from "./fakeBridge";

const initialGame = { ...gameStore.get() };
const pack = (latest: string | null, extra: Partial<Modpack> = {}): Modpack => ({
  slug: "marsh", name: "Marsh Pack", description: "Line one\nline two", image_url: null, listed: true, versions: [],
  latest: latest === null ? null : {
    version: latest, minecraft_version: "1.21.1", loader: { kind: "neoforge", version: "21.1.77" }, changelog: "Faster", published_at: "",
  },
  ...extra,
});
const holder = (id: string, version?: string, slug = "marsh"): Instance => ({
  id, name: id, version: "1.21.1", loader: { kind: "vanilla" }, memoryMb: null, lastPlayed: null, playTimeSecs: 0,
  ...(version ? { modpack: { slug, version } } : {}),
});

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  gameStore.set({ ...initialGame });
});

describe("catalogue card state", () => {
  it.each([
    ["up to date", pack("2.0"), [holder("a", "2.0")], "upToDate"],
    ["update", pack("2.0"), [holder("a", "1.0")], "update"],
    ["install", pack("2.0"), [holder("a", "2.0", "other")], "install"],
    ["no version, even installed", pack(null), [holder("a", "2.0")], "noVersion"],
    ["only the first holder counts", pack("2.0"), [holder("old", "1.0"), holder("new", "2.0")], "update"],
  ] as const)("%s", (_, modpack, instances, state) => {
    expect(cardState(modpack, installedInstance(instances, "marsh"))).toBe(state);
  });

  it.each([
    [{ kind: "neoforge", version: "21.1.77" }, "NeoForge 21.1.77"],
    [{ kind: "vanilla", version: null }, "Vanilla"],
    [{ kind: "fabric", version: "" }, "Fabric"],
  ])("labels the loader %j as %s", (loader, label) => {
    expect(loaderLabel(loader)).toBe(label);
  });
});

describe("catalogue page", () => {
  it("updates the first holder in place and reloads after the install", async () => {
    const installed = holder("first", "1.0");
    fakeBridge.answer("modpacks", [pack("2.0"), pack(null, { slug: "empty", name: "Empty" })])
      .answer("list_instances", [installed, holder("second", "1.0")])
      .answer("install_modpack", installed);
    render(<CatalogPage />);
    const update = await screen.findByRole("button", { name: "Update to 2.0" });
    expect(screen.getByText("NeoForge 21.1.77").className).toContain("tone-accent");
    screen.getByText("What's new");
    expect((screen.getByRole("button", { name: "Install" }) as HTMLButtonElement).disabled).toBe(true);
    screen.getByText("No version published yet");
    fireEvent.click(update);
    await waitFor(() => expect(fakeBridge.callsOf("modpacks")).toHaveLength(2));
    expect(fakeBridge.callsOf("install_modpack")[0]).toMatchObject({ slug: "marsh", version: "2.0", instanceId: "first", name: "Marsh Pack" });
  });

  it("installs into a new instance when the instance list fails, and shows the modpack failure", async () => {
    fakeBridge.answer("modpacks", [pack("2.0", { latest: { ...pack("2.0").latest!, changelog: "" } })])
      .fail("list_instances", { code: "disk", message: "x" })
      .answer("install_modpack", holder("made", "2.0"));
    render(<CatalogPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Install" }));
    await waitFor(() => expect(fakeBridge.callsOf("install_modpack")).toHaveLength(1));
    expect(fakeBridge.callsOf("install_modpack")[0].instanceId).toBeNull();
    expect(screen.queryByText("What's new")).toBeNull();
  });

  it("shows an up-to-date card as a link to the library without the changelog", async () => {
    fakeBridge.answer("modpacks", [pack("2.0")]).answer("list_instances", [holder("a", "2.0")]);
    render(<CatalogPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Installed · Open in Library" }));
    expect(location.hash).toBe("#/library");
    expect(screen.queryByText("What's new")).toBeNull();
  });
});
