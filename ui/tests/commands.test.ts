import { describe, expect, it } from "vitest";
import { makeCommandApi, imageSizeLimit } from "../src/api/commands";
import { describeError, lookupErrorDetails } from "../src/api/errors";
import { isDesktop } from "../src/api";
import { findDesktopBridge } from "../src/bridge";
import { FakeBridge } from "./fakeBridge";

function setup() {
  const bridge = new FakeBridge();
  return { bridge, api: makeCommandApi(bridge) };
}

describe("command facade", () => {
  it("has one method per command the UI calls", () => {
    expect(Object.keys(setup().api)).toHaveLength(89);
  });

  it("invokes snake_case commands with exactly the camelCase argument keys", async () => {
    const { bridge, api } = setup();
    api.appInfo();
    api.staffRevokeUserSessions("u1");
    api.shopLedger(null, 20);
    api.installModpack("survival", "1.0.0", null, "Survival", () => undefined);
    expect(bridge.calls.map((c) => c.command)).toEqual([
      "app_info",
      "staff_revoke_user_sessions",
      "shop_ledger",
      "install_modpack",
    ]);
    expect(bridge.calls[0]!.payload).toEqual({});
    expect(bridge.calls[1]!.payload).toEqual({ id: "u1" });
    expect(bridge.calls[2]!.payload).toEqual({ before: null, limit: 20 });
    expect(Object.keys(bridge.calls[3]!.payload)).toEqual(["slug", "version", "instanceId", "name", "onEvent"]);
  });

  it("fills the defaults of minecraftVersions and accountLogin", () => {
    const { bridge, api } = setup();
    api.minecraftVersions();
    api.accountLogin("steve", "secret");
    expect(bridge.callsOf("minecraft_versions")).toEqual([{ includeSnapshots: false }]);
    expect(bridge.callsOf("account_login")).toEqual([{ login: "steve", password: "secret", code: null }]);
  });

  it("hands back the bridge's promise with its result and rejection untouched", async () => {
    const { bridge, api } = setup();
    const failure = { code: "offline", message: "connect failed" };
    bridge.answer("get_settings", { nickname: "x" }).fail("servers", failure);
    await expect(api.getSettings()).resolves.toEqual({ nickname: "x" });
    await expect(api.servers()).rejects.toBe(failure);
  });

  it("gives each long call its own channel", () => {
    const { bridge, api } = setup();
    const game: unknown[] = [];
    const update: unknown[] = [];
    api.play("1.21.1", (m) => game.push(m));
    api.selfUpdateInstall((m) => update.push(m));
    const [gameChannel, updateChannel] = bridge.channels;
    expect(bridge.callsOf("play")[0].onEvent).toBe(gameChannel);
    expect(bridge.callsOf("self_update_install")[0].onEvent).toBe(updateChannel);
    gameChannel!.send({ event: "started" });
    updateChannel!.send({ event: "installing" });
    expect(game).toEqual([{ event: "started" }]);
    expect(update).toEqual([{ event: "installing" }]);
  });

  it("sends an image at the limit as raw bytes and refuses one byte more before any call", async () => {
    const { bridge, api } = setup();
    bridge.on("staff_upload_image", (bytes: Uint8Array) => ({ url: "https://cdn/x.png", key: "k", content_type: "image/png", size: bytes.length }));
    const atLimit = new Blob([new Uint8Array(imageSizeLimit)]);
    await expect(api.staffUploadImage(atLimit)).resolves.toMatchObject({ size: imageSizeLimit });
    expect(bridge.calls[0]!.payload).toBeInstanceOf(Uint8Array);

    const rejection = await api.staffUploadImage(new Blob([new Uint8Array(imageSizeLimit + 1)])).catch((e: unknown) => e);
    expect(bridge.calls).toHaveLength(1);
    expect(rejection).toEqual({ code: "too_large", message: "image is larger than 5 MiB" });
    const text = describeError(rejection);
    expect(text).toBe("The image is too big. The limit is 5 MB.");
    expect(lookupErrorDetails(text)).toBe("image is larger than 5 MiB");
  });
});

describe("desktop marker", () => {
  it("is read from the bridge's flag", () => {
    expect(isDesktop).toBe(true);
    expect(findDesktopBridge({})).toBeNull();
    expect(findDesktopBridge({ __QUILLMARSH__: { desktop: false } })).toBeNull();
  });
});
