import { describe, expect, it, vi } from "vitest";
import { chooseLanguage, formatText, setLanguage, textDictionary } from "../src/i18n/texts";

function flatten(tree: object, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof value === "string") out.set(key, value);
    else for (const [k, v] of flatten(value, key)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{[A-Za-z0-9_]+\}/g)].map((m) => m[0]).sort();

describe("text dictionary", () => {
  const en = flatten(textDictionary.en);
  const ru = flatten(textDictionary.ru);

  it("has the same 521 keys in both languages", () => {
    expect(en.size).toBe(521);
    expect([...ru.keys()].sort()).toEqual([...en.keys()].sort());
  });

  it("keeps each key's placeholders in both languages", () => {
    const mismatched = [...en].filter(([key, text]) => placeholders(text).join() !== placeholders(ru.get(key)!).join());
    expect(mismatched).toEqual([]);
  });

  it("holds only one-line, unpadded, non-empty texts", () => {
    const bad = [...en, ...ru].filter(([, text]) => text === "" || text !== text.trim() || /\n/.test(text));
    expect(bad).toEqual([]);
  });

  it("has the Russian texts the wording of other screens relies on", () => {
    expect(ru.get("store.confirmBuy")).toBe("Купить {name} за {price}?");
    expect(ru.get("staff.shop.commands")).toBe("Команды в игре, по одной в строке ({nickname} заменяется)");
    expect(ru.get("appName")).toBe("QUILLMARSH");
  });
});

describe("formatText", () => {
  it.each([
    ["fills every named placeholder", "Buy {name} for {price}?", { name: "VIP", price: "300 coins" }, "Buy VIP for 300 coins?"],
    ["leaves a missing value visible", "Buy {name} for {price}?", { name: "VIP" }, "Buy VIP for {price}?"],
    ["leaves a null value visible", "{a}", { a: null }, "{a}"],
    ["shows 0 and the empty text as values", "{count}/{max}|{x}", { count: 0, max: "1000", x: "" }, "0/1000|"],
    ["does not fill a value's own braces again", "{a}{b}", { a: "{b}", b: "x" }, "{b}x"],
    ["ignores braces that are no placeholder", "{ a } {a-b} {}", { a: 1 }, "{ a } {a-b} {}"],
    ["does not read inherited names", "{toString}", {}, "{toString}"],
  ])("%s", (_, text, values, expected) => {
    expect(formatText(text, values)).toBe(expected);
  });
});

describe("language choice", () => {
  it.each([
    [null, "en"],
    ["ru", "ru"],
    ["en", "en"],
    ["RU", "en"],
    ["de", "en"],
    ["", "en"],
  ])("stored %j gives %s", (stored, expected) => {
    expect(chooseLanguage(stored)).toBe(expected);
  });

  it("stores another language and reloads; the current one does nothing", () => {
    const store = vi.fn();
    const reload = vi.fn();
    setLanguage("en", { current: "en", store, reload });
    expect(store).not.toHaveBeenCalled();
    setLanguage("ru", { current: "en", store, reload });
    expect(store).toHaveBeenCalledWith("ru");
    expect(reload).toHaveBeenCalledOnce();
  });

  it("does not reload when the storage cannot be written", () => {
    const reload = vi.fn();
    const store = () => {
      throw new Error("quota");
    };
    expect(() => setLanguage("ru", { current: "en", store, reload })).toThrow("quota");
    expect(reload).not.toHaveBeenCalled();
  });
});

describe("page load", () => {
  it("picks Russian from storage, sets the lang attribute and leaves odd values stored", async () => {
    for (const [stored, expected] of [
      ["ru", "ru"],
      ["RU", "en"],
    ] as const) {
      vi.resetModules();
      localStorage.setItem("quillmarsh.locale", stored);
      const module = await import("../src/i18n/texts");
      expect(module.uiLanguage).toBe(expected);
      expect(document.documentElement.lang).toBe(expected);
      expect(module.texts.nav.settings).toBe(expected === "ru" ? "Настройки" : "Settings");
      expect(localStorage.getItem("quillmarsh.locale")).toBe(stored);
    }
    localStorage.clear();
  });

  it("falls back to English when the storage cannot be read", async () => {
    vi.resetModules();
    const getItem = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const module = await import("../src/i18n/texts");
    expect(module.uiLanguage).toBe("en");
    getItem.mockRestore();
  });
});
