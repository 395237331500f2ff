import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { UserSummary } from "../../../api/types";
import { formatText, texts } from "../../../i18n/texts";
import { Notice } from "../../../theme/Notice";
import { inputStyle } from "../../../theme/styles";
import { useStaffMe } from "../context";
import { StaffUserCard } from "./StaffUserCard";

const pageSize = 50;

function UserRow(props: { user: UserSummary; selected: boolean; onSelect: () => void }) {
  const { user } = props;
  const formerName = user.matched_nickname && user.matched_nickname !== user.nickname ? user.matched_nickname : null;
  return (
    <li>
      <button
        type="button"
        class={`staff-user-row${props.selected ? " selected" : ""}`}
        aria-current={props.selected ? "true" : undefined}
        onClick={props.onSelect}
      >
        <span class="staff-user-names">
          <strong class="ellipsis">{user.nickname ?? "—"}</strong>
          {formerName && <span class="ellipsis text-xs text-accent">{formatText(texts.staff.users.wasNamed, { nickname: formerName })}</span>}
          <span class="ellipsis text-xs text-muted">{user.email}</span>
        </span>
        <span class="staff-user-flags text-xs">
          {user.banned_until && <span class="text-danger semibold">{texts.staff.users.banned}</span>}
          {user.role !== "player" && <span class="text-accent">{texts.staff.role[user.role]}</span>}
        </span>
      </button>
    </li>
  );
}

export function StaffUsersPage() {
  const me = useStaffMe()!;
  const [query, setQuery] = useState("");
  const [bannedOnly, setBannedOnly] = useState(false);
  const [users, setUsers] = useState<UserSummary[] | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const load = (q: string, banned: boolean) =>
    commandApi.staffUsers(q, banned, pageSize, 0).then(
      (list) => {
        setUsers(list);
        setError(null);
      },
      (failure) => setError(describeError(failure)),
    );
  useEffect(() => void load("", false), []);

  const updated = (summary: UserSummary) =>
    setUsers((list) => list && list.map((user) => (user.platform_user_id === summary.platform_user_id ? summary : user)));

  return (
    <div class="staff-users">
      <div class="staff-users-left">
        <form
          role="search"
          class="staff-column"
          onSubmit={(e) => {
            e.preventDefault();
            void load(query, bannedOnly);
          }}
        >
          <input
            type="search"
            class={inputStyle}
            placeholder={texts.staff.users.search}
            aria-label={texts.staff.users.search}
            value={query}
            onInput={(e) => setQuery(e.currentTarget.value)}
          />
          <label class="staff-check text-sm">
            <input
              type="checkbox"
              checked={bannedOnly}
              onChange={(e) => {
                const next = e.currentTarget.checked;
                setBannedOnly(next);
                void load(query, next);
              }}
            />
            {texts.staff.users.bannedOnly}
          </label>
        </form>
        {error && <Notice text={error} />}
        {users && users.length === 0 && <p class="text-sm text-muted">{texts.staff.users.empty}</p>}
        {users && users.length > 0 && (
          <ul class="staff-list">
            {users.map((user) => (
              <UserRow
                key={user.platform_user_id}
                user={user}
                selected={user.platform_user_id === selectedId}
                onSelect={() => setSelectedId(user.platform_user_id)}
              />
            ))}
          </ul>
        )}
      </div>
      <div class="staff-users-right">
        {selectedId ? (
          <StaffUserCard key={selectedId} id={selectedId} me={me} onUpdated={updated} />
        ) : (
          <p class="text-sm text-muted">{texts.staff.users.pick}</p>
        )}
      </div>
    </div>
  );
}
