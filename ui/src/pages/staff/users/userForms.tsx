import { useState } from "preact/hooks";
import type { Role } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { dangerButtonStyle, fieldLabelStyle, inputStyle, secondaryButtonStyle } from "../../../theme/styles";
import { toIsoOrNull } from "../../../theme/format";

const submitted = (event: Event, action: () => void) => {
  event.preventDefault();
  action();
};

export function StaffNicknameForm(props: { current: string; onSave: (nickname: string) => void }) {
  const [value, setValue] = useState(props.current);
  return (
    <form class="staff-row" onSubmit={(e) => submitted(e, () => props.onSave(value.trim()))}>
      <label class={`${fieldLabelStyle} staff-grow`}>
        {texts.staff.users.nickname}
        <input class={inputStyle} required pattern="[A-Za-z0-9_]{3,16}" value={value} onInput={(e) => setValue(e.currentTarget.value)} />
      </label>
      <button type="submit" class={secondaryButtonStyle} disabled={value.trim() === props.current}>
        {texts.staff.users.setNickname}
      </button>
    </form>
  );
}

const roles: readonly Role[] = ["player", "moderator", "admin"];

export function StaffRoleForm(props: { current: Role; onSave: (role: Role) => void }) {
  const [value, setValue] = useState<Role>(props.current);
  return (
    <form class="staff-row" onSubmit={(e) => submitted(e, () => props.onSave(value))}>
      <label class={`${fieldLabelStyle} staff-grow`}>
        {texts.staff.users.role}
        <select class={inputStyle} value={value} onChange={(e) => setValue(e.currentTarget.value as Role)}>
          {roles.map((role) => (
            <option key={role} value={role}>
              {texts.staff.role[role]}
            </option>
          ))}
        </select>
      </label>
      <button type="submit" class={secondaryButtonStyle} disabled={value === props.current}>
        {texts.staff.users.setRole}
      </button>
    </form>
  );
}

export function StaffBanForm(props: { onBan: (reason: string, until: string | null) => void }) {
  const [reason, setReason] = useState("");
  const [until, setUntil] = useState("");
  return (
    <form class="staff-row staff-wrap staff-ban-form" onSubmit={(e) => submitted(e, () => props.onBan(reason.trim(), toIsoOrNull(until)))}>
      <label class={`${fieldLabelStyle} staff-grow staff-min-200`}>
        {texts.staff.users.reason}
        <input class={inputStyle} required maxLength={500} value={reason} onInput={(e) => setReason(e.currentTarget.value)} />
      </label>
      <label class={fieldLabelStyle}>
        {texts.staff.users.banUntil}
        <input type="datetime-local" class={inputStyle} value={until} onInput={(e) => setUntil(e.currentTarget.value)} />
      </label>
      <button type="submit" class={dangerButtonStyle}>
        {texts.staff.users.ban}
      </button>
    </form>
  );
}
