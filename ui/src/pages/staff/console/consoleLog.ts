export const consoleEntryCap = 500;
export const consoleHistoryCap = 50;
export const quickCommands = ["list", "tps", "mspt", "save-all", "whitelist list", "plugins"] as const;

export type ConsoleEntryKind = "command" | "answer" | "error";

export interface ConsoleEntry {
  id: number;
  kind: ConsoleEntryKind;
  text: string;
}

export function appendEntry(entries: readonly ConsoleEntry[], entry: ConsoleEntry): ConsoleEntry[] {
  return [...entries.slice(-(consoleEntryCap - 1)), entry];
}

export function pushHistory(history: readonly string[], text: string): string[] {
  return [text, ...history.filter((earlier) => earlier !== text)].slice(0, consoleHistoryCap);
}

const formattingCode = /§[0-9a-fk-or]/gi;

/** The game's colour and style codes carry no meaning in the page, so an answer is shown without them. */
export function stripFormattingCodes(text: string): string {
  return text.replace(formattingCode, "");
}
