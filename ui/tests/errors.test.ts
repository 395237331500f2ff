import { afterEach, describe, expect, it, vi } from "vitest";
import { ErrorMemory, describeError, knownErrorCodes, lookupErrorDetails } from "../src/api/errors";
import { texts } from "../src/i18n/texts";

afterEach(() => vi.restoreAllMocks());

describe("describeError", () => {
  it("shows a known code in the UI's words, remembers and logs the raw message", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const text = describeError({ code: "not_found", message: "HTTP 404 for https://example.org/x.jar" });
    expect(text).toBe("This file or version is not available on the download server.");
    expect(lookupErrorDetails(text)).toBe("HTTP 404 for https://example.org/x.jar");
    expect(warn).toHaveBeenCalledWith("HTTP 404 for https://example.org/x.jar");
  });

  it("shows an unknown code's message unchanged, remembering and logging nothing", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const message = "the game is already starting or running";
    expect(describeError({ code: "launcher", message })).toBe(message);
    expect(lookupErrorDetails(message)).toBeUndefined();
    expect(warn).not.toHaveBeenCalled();
  });

  it("keeps an older raw message when a later one is empty or equal to the UI text", () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const text = texts.errors.disk;
    describeError({ code: "disk", message: "cannot write /data/x" });
    describeError({ code: "disk", message: "" });
    describeError({ code: "disk", message: text });
    expect(lookupErrorDetails(text)).toBe("cannot write /data/x");
    describeError({ code: "disk", message: "cannot read /data/y" });
    expect(lookupErrorDetails(text)).toBe("cannot read /data/y");
  });

  it.each([
    ["a plain text", "invalid args: missing field `slug`", "invalid args: missing field `slug`"],
    ["a number", 42, "42"],
    ["an object without message", { code: "network" }, "[object Object]"],
    ["null", null, "null"],
    ["an Error", new TypeError("boom"), "boom"],
  ])("shows %s as its text form", (_, error, expected) => {
    expect(describeError(error)).toBe(expected);
  });

  it("knows the 28 codes, each with a text", () => {
    expect(knownErrorCodes).toHaveLength(28);
    for (const code of knownErrorCodes) expect(texts.errors[code]).toBeTruthy();
  });
});

describe("ErrorMemory", () => {
  it("holds 20 texts and drops the one remembered longest ago", () => {
    const memory = new ErrorMemory();
    for (let i = 1; i <= 21; i++) memory.remember(`text ${i}`, `raw ${i}`);
    expect(memory.lookup("text 1")).toBeUndefined();
    for (let i = 2; i <= 21; i++) expect(memory.lookup(`text ${i}`)).toBe(`raw ${i}`);
  });

  it("moves a replaced entry to the newest place; reading changes no order", () => {
    const memory = new ErrorMemory(3);
    memory.remember("a", "1");
    memory.remember("b", "2");
    memory.remember("c", "3");
    memory.lookup("a");
    memory.remember("a", "1 again");
    memory.remember("d", "4");
    expect(memory.lookup("b")).toBeUndefined();
    expect([memory.lookup("a"), memory.lookup("c"), memory.lookup("d")]).toEqual(["1 again", "3", "4"]);
  });
});
