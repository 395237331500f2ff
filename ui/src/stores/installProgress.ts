import type { InstallProgress } from "../api/types";
import { texts } from "../i18n/texts";

export interface ProgressView {
  label: string;
  percent: number | null;
}

const mib = 1_048_576;

// Math.round rounds halves toward +∞, which is "halves up" for the non-negative values here.
const percentOf = (done: number, total: number) => Math.round((done * 100) / total);

export function describeInstallProgress(progress: InstallProgress): ProgressView | null {
  const game = texts.game;
  switch (progress.stage) {
    case "metadata":
      return { label: game.metadata, percent: null };
    case "files":
      return {
        label: `${game.files} ${progress.done_files}/${progress.total_files}`,
        percent: progress.total_bytes > 0 ? percentOf(progress.done_bytes, progress.total_bytes) : 100,
      };
    case "natives":
      return { label: game.natives, percent: null };
    case "java":
      return {
        label: `${game.java} ${Math.round(progress.done / mib)}/${Math.round(progress.total / mib)} MB`,
        percent: progress.total > 0 ? percentOf(progress.done, progress.total) : null,
      };
    case "processors":
      return {
        label: `${game.processors} ${progress.done}/${progress.total}`,
        percent: progress.total > 0 ? percentOf(progress.done, progress.total) : null,
      };
    case "done":
      return { label: game.starting, percent: 100 };
    default:
      return null;
  }
}
