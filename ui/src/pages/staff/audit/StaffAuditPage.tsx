import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { AuditEntry } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { formatDateTime } from "../../../theme/format";
import { Notice } from "../../../theme/Notice";
import { inputStyle, secondaryButtonStyle } from "../../../theme/styles";

const pageSize = 50;

/** The compact JSON of details worth showing: an object or list with at least one member. */
export function detailsText(details: unknown): string | null {
  if (typeof details !== "object" || details === null) return null;
  return Object.keys(details).length > 0 ? JSON.stringify(details) : null;
}

export function auditMatches(entry: AuditEntry, filter: string): boolean {
  const wanted = filter.trim().toLowerCase();
  if (wanted === "") return true;
  return [entry.action, entry.actor_nickname ?? "", entry.target ?? ""].some((field) => field.toLowerCase().includes(wanted));
}

export function StaffAuditPage() {
  const [entries, setEntries] = useState<AuditEntry[]>([]);
  const [hasMore, setHasMore] = useState(false);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [filter, setFilter] = useState("");

  const load = (before: number | null) => {
    setLoading(true);
    commandApi
      .staffAudit(before, pageSize)
      .then(
        (page) => {
          setEntries((list) => (before === null ? page : [...list, ...page]));
          setHasMore(page.length === pageSize);
          setError(null);
        },
        (failure) => setError(describeError(failure)),
      )
      .finally(() => setLoading(false));
  };
  useEffect(() => load(null), []);

  const shown = entries.filter((entry) => auditMatches(entry, filter));
  return (
    <div class="staff-column">
      <input
        type="search"
        class={`${inputStyle} staff-on-surface staff-w-24`}
        placeholder={texts.staff.audit.filter}
        aria-label={texts.staff.audit.filter}
        value={filter}
        onInput={(e) => setFilter(e.currentTarget.value)}
      />
      {error && <Notice text={error} />}
      {!error && !loading && shown.length === 0 && <p class="text-sm text-muted">{texts.staff.audit.empty}</p>}
      {shown.length > 0 && (
        <div class="staff-table-box">
          <table class="staff-table">
            <thead>
              <tr>
                <th>{texts.staff.audit.time}</th>
                <th>{texts.staff.audit.actor}</th>
                <th>{texts.staff.audit.action}</th>
                <th>{texts.staff.audit.target}</th>
                <th>{texts.staff.audit.ip}</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((entry) => {
                const details = detailsText(entry.details);
                return (
                  <tr key={entry.id}>
                    <td class="text-muted staff-nowrap">{formatDateTime(entry.created_at, "medium")}</td>
                    <td>{entry.actor_nickname ?? texts.staff.audit.system}</td>
                    <td>
                      <span class="staff-mono text-xs semibold text-accent">{entry.action}</span>
                      {details && <pre class="staff-details">{details}</pre>}
                    </td>
                    <td class="staff-mono text-xs">
                      {entry.target === null ? "—" : <span class="staff-target ellipsis" title={entry.target}>{entry.target}</span>}
                    </td>
                    <td class="staff-mono text-xs text-muted">{entry.ip ?? "—"}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      {hasMore && !loading && (
        <button type="button" class={`${secondaryButtonStyle} self-start`} onClick={() => load(entries.at(-1)?.id ?? null)}>
          {texts.staff.audit.loadMore}
        </button>
      )}
    </div>
  );
}
