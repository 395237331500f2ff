import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { imageSizeLimit, makeCommandApi } from "../src/api/commands";
import { describeError, lookupErrorDetails } from "../src/api/errors";
import { desktopOnlyError, previewAnswers, previewBackend } from "../src/preview/backend";
import { previewData, resetPreviewData } from "../src/preview/data";

const api = makeCommandApi(previewBackend());
const never = () => {
  throw new Error("a refused call must not send events");
};

beforeEach(resetPreviewData);
afterEach(() => vi.restoreAllMocks());

/** What a rejection looks like on screen, and the rejection itself. */
async function failure(call: () => Promise<unknown>) {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  const rejected = await call().then(
    () => expect.unreachable("the call resolved"),
    (error: unknown) => error,
  );
  return { rejected: rejected as { code?: string; message?: string }, shown: describeError(rejected) };
}

describe("preview refusals of what only the desktop can do", () => {
  const table: [name: string, call: () => Promise<unknown>, text: string][] = [
    ["play", () => api.play("1.21.1", never), "The game can only be started from the desktop app."],
    ["playInstance", () => api.playInstance("a", never), "The game can only be started from the desktop app."],
    ["playServer", () => api.playServer("quillmarsh", never), "The game can only be started from the desktop app."],
    ["repairInstance", () => api.repairInstance("a", never), "Files can only be checked from the desktop app."],
    ["installModpack", () => api.installModpack("survival", "1.0.0", null, "S", never), "Modpacks can only be installed from the desktop app."],
    ["selfUpdateInstall", () => api.selfUpdateInstall(never), "Updates are installed by the desktop app."],
    ["shopBuy", () => api.shopBuy("vip-30", "coins"), desktopOnlyError],
    ["shopTopup", () => api.shopTopup("p1"), desktopOnlyError],
    ["staffAdjustBalance", () => api.staffAdjustBalance("u", 5, "n", "coins"), desktopOnlyError],
    ["staffRefund", () => api.staffRefund("o", null), desktopOnlyError],
    ["staffRevokeEntitlement", () => api.staffRevokeEntitlement("e", null), desktopOnlyError],
    ["staffSaveModpack", () => api.staffSaveModpack(null, { name: "X", listed: true }), desktopOnlyError],
    ["staffPublishVersion", () => api.staffPublishVersion("survival", { version: "2", minecraft_version: "1.21.1", loader: { kind: "vanilla" }, files: [] }), desktopOnlyError],
    ["accountVerifyEmail signed out", () => api.accountVerifyEmail("123456"), desktopOnlyError],
    ["accountChangePassword signed out", () => api.accountChangePassword("a", "b"), desktopOnlyError],
    ["accountTotpEnable signed out", () => api.accountTotpEnable("123456"), desktopOnlyError],
    ["accountTotpDisable signed out", () => api.accountTotpDisable("123456"), desktopOnlyError],
  ];

  it.each(table)("%s is refused in plain words without a code", async (_name, call, text) => {
    const { rejected, shown } = await failure(call);
    expect(rejected.message).toBe(text);
    expect(rejected.code).toBeUndefined();
    expect(shown).toBe(text);
  });

  it("leaves the sample data as it was", async () => {
    const before = structuredClone(previewData);
    for (const [, call] of table) await call().catch(() => undefined);
    expect(previewData).toEqual(before);
  });

  it("answers every command a commandApi method invokes, and refuses any other name", async () => {
    const backend = previewBackend();
    const names = new Set<string>();
    const recorder = makeCommandApi({
      invoke: (command, payload) => {
        names.add(command);
        return backend.invoke(command, payload);
      },
      channel: backend.channel,
    });
    for (const [name, method] of Object.entries(recorder)) {
      const args = name === "staffUploadImage" ? [new Blob()] : ["a", "b", "c", "d", never];
      await (method as (...args: unknown[]) => Promise<unknown>)(...args).catch(() => undefined);
    }
    expect(names.size).toBe(89);
    expect([...names].filter((name) => !(name in previewAnswers))).toEqual([]);
    await expect(backend.invoke("modpack", { slug: "survival" })).rejects.toThrow(desktopOnlyError);
    await expect(backend.invoke("toString", {})).rejects.toThrow(desktopOnlyError);
  });
});

describe("preview sample failures", () => {
  const signInAs = (login: string) => () => api.accountLogin(login, "pw");
  const table: [name: string, before: () => Promise<unknown>, call: () => Promise<unknown>, code: string | undefined, shown: string][] = [
    ["postComment signed out", async () => null, () => api.postComment(previewData.news[0]!.id, "hi"), "signed_out", "Your session has ended. Sign in again."],
    ["accountChangeNickname signed out", async () => null, () => api.accountChangeNickname("Alex"), "signed_out", "Your session has ended. Sign in again."],
    ["editComment of an unknown id", async () => null, () => api.editComment("nope", "x"), "not_found", "This file or version is not available on the download server."],
    ["staffSetCommentHidden of an unknown id", async () => null, () => api.staffSetCommentHidden("nope", true, null), "not_found", "This file or version is not available on the download server."],
    ["staffUpdateNews of an unknown id", async () => null, () => api.staffUpdateNews("nope", { title: "t", body: "b" }), "not_found", "This file or version is not available on the download server."],
    ["staffAudit signed out", async () => null, () => api.staffAudit(null, 50), "forbidden", "Your role does not allow this."],
    ["staffAudit as a moderator", signInAs("mod@example.org"), () => api.staffAudit(null, 50), "forbidden", "Your role does not allow this."],
    ["staffAudit as a player", signInAs("Admin@example.org"), () => api.staffAudit(null, 50), "forbidden", "Your role does not allow this."],
    ["renameInstance of an unknown id", async () => null, () => api.renameInstance("nope", "x"), undefined, "no such instance"],
    ["setInstanceMemory of an unknown id", async () => null, () => api.setInstanceMemory("nope", 2048), undefined, "no such instance"],
    ["openExternal of a javascript: address", async () => null, () => api.openExternal("javascript:alert(1)"), "launcher", "only https links can be opened"],
    ["openExternal of a plain http address", async () => null, () => api.openExternal("http://example.org"), "launcher", "only https links can be opened"],
    ["openExternal of an address with a space", async () => null, () => api.openExternal("https://example.org/a b"), "launcher", "only https links can be opened"],
  ];

  it.each(table)("%s", async (_name, before, call, code, shown) => {
    await before();
    const opened = vi.spyOn(globalThis, "open").mockImplementation(() => null);
    const { rejected, shown: text } = await failure(call);
    expect(rejected.code).toBe(code);
    expect(text).toBe(shown);
    expect(opened).not.toHaveBeenCalled();
  });

  it("claims the daily bonus once; the second claim is a conflict shown as its message", async () => {
    await api.shopClaimDaily();
    const { rejected, shown } = await failure(() => api.shopClaimDaily());
    expect(rejected).toEqual({ message: "already claimed", code: "conflict" });
    expect(shown).toBe("already claimed");
    expect(previewData.balance.coins).toBe(170);
  });

  it("opens an https address in a new tab with no opener and no referrer", async () => {
    const opened = vi.spyOn(globalThis, "open").mockImplementation(() => null);
    await expect(api.openExternal("  https://example.org/rules ")).resolves.toBeNull();
    expect(opened).toHaveBeenCalledWith("https://example.org/rules", "_blank", "noopener,noreferrer");
  });
});

describe("preview image upload", () => {
  const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  const bytes = (head: number[] | string, size = 64) => {
    const out = new Uint8Array(size);
    out.set(typeof head === "string" ? Array.from(head, (c) => c.charCodeAt(0)) : head);
    return out;
  };
  const webp = bytes("RIFF");
  webp.set(Array.from("WEBP", (c) => c.charCodeAt(0)), 8);

  beforeEach(() => {
    URL.createObjectURL = vi.fn((blob: Blob) => `blob:preview/${blob.type}/${blob.size}`);
  });

  it.each([
    ["PNG", bytes(png), "image/png"],
    ["JPEG", bytes([0xff, 0xd8, 0xff, 0xe0]), "image/jpeg"],
    ["WebP", webp, "image/webp"],
    ["GIF87a", bytes("GIF87a"), "image/gif"],
    ["GIF89a", bytes("GIF89a"), "image/gif"],
  ])("answers a %s file with a page-local address of its bytes", async (_kind, content, type) => {
    const upload = await api.staffUploadImage(new Blob([content]));
    expect(upload).toEqual({ url: `blob:preview/${type}/64`, key: "preview", content_type: type, size: 64 });
  });

  it.each([
    ["text", bytes("hello world")],
    ["a cut PNG signature", bytes(png.slice(0, 7))],
    ["RIFF without WEBP", bytes("RIFF")],
    ["GIF90a", bytes("GIF90a")],
  ])("refuses %s as not an image", async (_kind, content) => {
    const { rejected, shown } = await failure(() => api.staffUploadImage(new Blob([content])));
    expect(rejected).toEqual({ message: "not a PNG, JPEG, WebP or GIF image", code: "not_image" });
    expect(shown).toBe("That file is not a PNG, JPEG, WebP or GIF image.");
  });

  it("refuses a payload that is not raw bytes", async () => {
    await expect(previewBackend().invoke("staff_upload_image", {})).rejects.toEqual({
      message: "expected raw image bytes",
      code: "launcher",
    });
  });

  it("sends a file of exactly the limit and refuses one byte more before any call", async () => {
    const limit = bytes(png, imageSizeLimit);
    await expect(api.staffUploadImage(new Blob([limit]))).resolves.toMatchObject({ size: imageSizeLimit });
    const { rejected, shown } = await failure(() => api.staffUploadImage(new Blob([limit, new Uint8Array(1)])));
    expect(rejected.code).toBe("too_large");
    expect(shown).toBe("The image is too big. The limit is 5 MB.");
    expect(lookupErrorDetails(shown)).toBe("image is larger than 5 MiB");
    expect(URL.createObjectURL).toHaveBeenCalledTimes(1);
  });
});
