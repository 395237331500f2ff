import type { LedgerEntry, NicknameChange, SignIn } from "../../api/types";
import { texts } from "../../i18n/texts";
import { Amount } from "../../theme/Amount";
import { formatDateTime } from "../../theme/format";

// Shared with the staff user card, so they take plain lists and read nothing else.

function kindText(kind: string): string {
  const kinds: Record<string, string> = texts.center.kinds;
  return Object.prototype.hasOwnProperty.call(kinds, kind) ? kinds[kind]! : kind;
}

export function LedgerList(props: { entries: readonly LedgerEntry[] }) {
  if (props.entries.length === 0) return <p class="text-sm text-muted">{texts.center.noLedger}</p>;
  return (
    <ul class="rule-list text-sm">
      {props.entries.map((entry) => (
        <li key={entry.id} class="rule-row">
          <span class="col-7 text-muted">{formatDateTime(entry.created_at)}</span>
          <span class="row-grow ellipsis" title={entry.note || undefined}>
            {kindText(entry.kind)}
            {entry.note && <span class="text-muted"> · {entry.note}</span>}
          </span>
          <Amount
            value={entry.amount}
            currency={entry.currency ?? "coins"}
            signed
            className={entry.amount < 0 ? "text-danger" : "text-body"}
          />
        </li>
      ))}
    </ul>
  );
}

export function SignInList(props: { items: readonly SignIn[] }) {
  if (props.items.length === 0) return <p class="text-sm text-muted">{texts.center.noHistory}</p>;
  return (
    <ul class="rule-list text-sm">
      {props.items.map((item, index) => (
        <li key={index} class="rule-row">
          <span class="text-muted">{formatDateTime(item.created_at)}</span>
          <span class={`col-5 semibold ${item.success ? "text-accent" : "text-danger"}`}>
            {item.success ? texts.center.ok : texts.center.failed}
          </span>
          <span class="row-grow ellipsis text-muted">
            {item.ip ?? "—"} · {item.device_name ?? texts.center.unknownDevice}
          </span>
        </li>
      ))}
    </ul>
  );
}

export function NicknameHistoryList(props: { items: readonly NicknameChange[] }) {
  if (props.items.length === 0) return <p class="text-sm text-muted">{texts.center.noHistory}</p>;
  return (
    <ul class="rule-list text-sm">
      {props.items.map((item, index) => (
        <li key={index} class="rule-row">
          <span class="text-muted">{formatDateTime(item.changed_at)}</span>
          <span class="row-grow">
            {item.old_nickname} → <strong>{item.new_nickname}</strong>
            {item.by_staff && <span class="text-muted"> · {texts.center.byStaff}</span>}
          </span>
        </li>
      ))}
    </ul>
  );
}
