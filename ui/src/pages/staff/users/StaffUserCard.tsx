import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { Me, UserCard, UserSummary } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { withReauth } from "../../../stores/reauth";
import { formatDateTime, isPermanentBan } from "../../../theme/format";
import { Notice, NoteNotice, type Note } from "../../../theme/Notice";
import { panelStyle, panelTitleStyle, secondaryButtonStyle } from "../../../theme/styles";
import { NicknameHistoryList, SignInList } from "../../account/lists";
import { BanHistoryList } from "./BanHistoryList";
import { isAdmin } from "../context";
import { StaffBalancePanel } from "./StaffBalancePanel";
import { StaffBanForm, StaffNicknameForm, StaffRoleForm } from "./userForms";

function banLine(card: UserSummary) {
  if (!card.banned_until) return null;
  const end = isPermanentBan(card.banned_until)
    ? texts.staff.users.permanent
    : `${texts.staff.users.until} ${formatDateTime(card.banned_until)}`;
  return (
    <p class="semibold text-danger text-sm">
      {texts.staff.users.banned} {end}
      {card.ban_reason && <span class="normal"> · {card.ban_reason}</span>}
    </p>
  );
}

export function StaffUserCard(props: { id: string; me: Me; onUpdated: (summary: UserSummary) => void }) {
  const { id } = props;
  const [card, setCard] = useState<UserCard | null>(null);
  const [note, setNote] = useState<Note | null>(null);

  const load = () =>
    commandApi.staffUser(id).then(setCard, (error) => setNote({ ok: false, text: describeError(error) }));
  useEffect(() => void load(), []);

  const act = async (operation: () => Promise<UserSummary | null>) => {
    setNote(null);
    try {
      const summary = await withReauth(operation);
      if (summary) props.onUpdated(summary);
      setNote({ ok: true, text: texts.staff.users.saved });
      await load();
    } catch (error) {
      setNote({ ok: false, text: describeError(error) });
    }
  };

  if (!card) return note ? <Notice text={note.text} /> : null;
  const banned = card.banned_until !== null;
  return (
    <div class="staff-column staff-card">
      <section class={panelStyle}>
        <h2 class="staff-card-name">{card.nickname ?? "—"}</h2>
        <p class="text-sm text-muted">
          {card.email} · {texts.staff.users.joined} {formatDateTime(card.created_at)} · {texts.staff.role[card.role]}
        </p>
        {banLine(card)}
        {note && <NoteNotice note={note} className="staff-note" />}
      </section>
      <section class={`${panelStyle} staff-column`}>
        <StaffNicknameForm current={card.nickname ?? ""} onSave={(nickname) => act(() => commandApi.staffSetNickname(id, nickname))} />
        {isAdmin(props.me) && <StaffRoleForm current={card.role} onSave={(role) => act(() => commandApi.staffSetRole(id, role))} />}
        <div class="staff-row">
          <button type="button" class={secondaryButtonStyle} onClick={() => act(() => commandApi.staffRevokeUserSessions(id))}>
            {texts.staff.users.revokeSessions}
          </button>
          {banned && (
            <button type="button" class={secondaryButtonStyle} onClick={() => act(() => commandApi.staffUnban(id))}>
              {texts.staff.users.unban}
            </button>
          )}
        </div>
        {!banned && (
          <div class="staff-separated">
            <StaffBanForm onBan={(reason, until) => act(() => commandApi.staffBan(id, reason, until))} />
          </div>
        )}
      </section>
      <section class={`${panelStyle} staff-history`}>
        <div>
          <h3 class={panelTitleStyle}>{texts.staff.users.sessions}</h3>
          {card.sessions.length === 0 ? (
            <p class="text-sm text-muted">{texts.center.noHistory}</p>
          ) : (
            <ul class="staff-list">
              {card.sessions.map((session) => (
                <li key={session.id} class="staff-list-item text-sm">
                  <strong>{session.device_name || texts.center.unknownDevice}</strong>
                  <span class="text-xs text-muted">
                    {texts.center.lastUsed} {formatDateTime(session.last_used_at)}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div>
          <h3 class={panelTitleStyle}>{texts.staff.users.nicknames}</h3>
          <NicknameHistoryList items={card.nicknames} />
        </div>
        <div class="staff-span">
          <h3 class={panelTitleStyle}>{texts.staff.users.bans}</h3>
          <BanHistoryList items={card.bans ?? []} />
        </div>
        <div class="staff-span">
          <h3 class={panelTitleStyle}>{texts.staff.users.signIns}</h3>
          <SignInList items={card.sign_ins} />
        </div>
      </section>
      {isAdmin(props.me) && <StaffBalancePanel id={id} />}
    </div>
  );
}
