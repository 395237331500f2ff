import type { Backend, CommandPayload } from "../bridge";
import { accountAnswers } from "./account";
import { contentAnswers } from "./content";
import { gameAnswers } from "./game";
import type { Answers } from "./records";
import { desktopOnly } from "./refusals";
import { staffAnswers } from "./staff";

export { desktopOnlyError } from "./refusals";

/** Every command the preview answers, keyed by the name each commandApi method invokes. */
export const previewAnswers: Answers = { ...gameAnswers, ...accountAnswers, ...contentAnswers, ...staffAnswers };

function answer(command: string, payload: CommandPayload): unknown {
  const found = Object.prototype.hasOwnProperty.call(previewAnswers, command) ? previewAnswers[command] : undefined;
  if (!found) throw new Error(desktopOnly.other);
  // Answers are copies: a screen that edits what it got cannot change the sample records behind it.
  return structuredClone((found as (args: CommandPayload) => unknown)(payload));
}

/** The backend of a plain browser: answers at once from `previewData`, with no event channels. */
export function previewBackend(): Backend {
  return {
    invoke: (command, payload) => {
      try {
        return Promise.resolve(answer(command, payload));
      } catch (failure) {
        return Promise.reject(failure);
      }
    },
    channel: () => null,
  };
}
