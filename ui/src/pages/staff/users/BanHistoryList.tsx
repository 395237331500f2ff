import { useState } from "preact/hooks";
import type { BanRecord } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { formatDateTime, isPermanentBan } from "../../../theme/format";

export type BanStatus = "lifted" | "expired" | "active";

export function banStatus(ban: BanRecord, now: number): BanStatus {
  if (ban.lifted_at) return "lifted";
  if (ban.until && !isPermanentBan(ban.until) && Date.parse(ban.until) < now) return "expired";
  return "active";
}

function endText(ban: BanRecord): string {
  return ban.until === null || isPermanentBan(ban.until)
    ? texts.staff.users.permanent
    : `${texts.staff.users.until} ${formatDateTime(ban.until)}`;
}

export function BanHistoryList(props: { items: readonly BanRecord[] }) {
  // Fixed when first shown, so an entry does not flip to "expired" while the card stays open.
  const [now] = useState(Date.now);
  if (props.items.length === 0) return <p class="text-sm text-muted">{texts.staff.users.noBans}</p>;
  return (
    <ul class="staff-list">
      {props.items.map((ban, index) => {
        const status = banStatus(ban, now);
        return (
          <li key={index} class="staff-list-item text-sm">
            <div>
              <span class={`semibold${status === "active" ? " text-danger" : ""}`}>{texts.staff.users[status]}</span>
              {" · "}
              {ban.reason}
            </div>
            <div class="text-xs text-muted">
              {formatDateTime(ban.created_at)}
              {ban.by_nickname && ` · ${texts.staff.users.by} ${ban.by_nickname}`}
              {" · "}
              {endText(ban)}
              {ban.lifted_at && ` · ${texts.staff.users.lifted} ${formatDateTime(ban.lifted_at)}`}
              {ban.lifted_at && ban.lifted_by_nickname && ` (${ban.lifted_by_nickname})`}
            </div>
          </li>
        );
      })}
    </ul>
  );
}
