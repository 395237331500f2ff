import type { Currency, GrantInput } from "../../../api/types";
import { formatText, texts } from "../../../i18n/texts";
import { currencyName } from "../../../theme/Amount";
import { formatNumber } from "../../../theme/format";
import { nonEmptyLines, parseIntOrNull } from "../fields/numbers";

export type GrantTarget = GrantInput["to"];

export interface GrantForm {
  target: GrantTarget;
  ids: string;
  amount: string;
  reason: string;
  currency: Currency;
}

export interface GrantRequest {
  question: string;
  input: GrantInput;
}

const targetLabel = (target: Exclude<GrantTarget, "users">) => texts.staff.shop.grant[target];

/** The confirmation question and the input to send, or null when the amount gives nothing to grant. */
export function grantRequest(form: GrantForm): GrantRequest | null {
  const amount = parseIntOrNull(form.amount);
  if (amount === null || amount <= 0) return null;
  const ids = form.target === "users" ? nonEmptyLines(form.ids) : null;
  const question = formatText(texts.staff.shop.grant.confirm, {
    amount: formatNumber(amount),
    currency: currencyName(form.currency).toLowerCase(),
    to: ids ? String(ids.length) : targetLabel(form.target as Exclude<GrantTarget, "users">),
  });
  const input: GrantInput = { to: form.target, amount, note: form.reason.trim(), currency: form.currency };
  if (ids) input.user_ids = ids;
  return { question, input };
}
