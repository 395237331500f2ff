import { en } from "./en";
import { ru } from "./ru";

export const textDictionary = { en, ru };
export type Language = keyof typeof textDictionary;
export const languages = Object.keys(textDictionary) as Language[];
export const languageNames: Record<Language, string> = { en: "English", ru: "Русский" };
export const localeStorageKey = "quillmarsh.locale";

export function isLanguage(value: unknown): value is Language {
  return value === "en" || value === "ru";
}

function readStoredLanguage(): string | null {
  try {
    return globalThis.localStorage?.getItem(localeStorageKey) ?? null;
  } catch {
    return null;
  }
}

export function chooseLanguage(stored: string | null = readStoredLanguage()): Language {
  return isLanguage(stored) ? stored : "en";
}

export const uiLanguage: Language = chooseLanguage();
export const texts = textDictionary[uiLanguage];

if (typeof document !== "undefined") document.documentElement.lang = uiLanguage;

const placeholder = /\{([A-Za-z0-9_]+)\}/g;

export type TextValues = Record<string, string | number | boolean | null | undefined>;

export function formatText(text: string, values: TextValues): string {
  return text.replace(placeholder, (whole, name: string) => {
    const value = Object.prototype.hasOwnProperty.call(values, name) ? values[name] : undefined;
    return value === undefined || value === null ? whole : String(value);
  });
}

export interface LanguageSwitchDeps {
  current: Language;
  store: (code: Language) => void;
  reload: () => void;
}

const pageDeps: LanguageSwitchDeps = {
  current: uiLanguage,
  store: (code) => globalThis.localStorage.setItem(localeStorageKey, code),
  reload: () => globalThis.location.reload(),
};

// A failing storage write throws before the reload, so the page keeps its language.
export function setLanguage(code: Language, deps: LanguageSwitchDeps = pageDeps): void {
  if (code === deps.current) return;
  deps.store(code);
  deps.reload();
}
