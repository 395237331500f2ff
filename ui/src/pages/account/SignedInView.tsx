import { useState } from "preact/hooks";
import { LogOut, User } from "lucide-preact";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Me } from "../../api/types";
import { texts } from "../../i18n/texts";
import { setAccount } from "../../stores/account";
import { formatDate } from "../../theme/format";
import { Notice } from "../../theme/Notice";
import { inputStyle, primaryButtonStyle, secondaryButtonStyle } from "../../theme/styles";
import { AccountCenter } from "./AccountCenter";
import { EmailPanel, PasswordChangePanel, TotpPanel } from "./panels";

export function SignedInView(props: { me: Me }) {
  const { me } = props;
  const current = me.game_profile?.nickname ?? "";
  const [nickname, setNickname] = useState(current);
  const [error, setError] = useState<string | null>(null);

  const changeNickname = (event: Event) => {
    event.preventDefault();
    setError(null);
    commandApi.accountChangeNickname(nickname).then(setAccount, (failure) => setError(describeError(failure)));
  };
  const signOut = () => commandApi.accountLogout().then(() => setAccount(null), () => undefined);

  return (
    <div class="account-signed-in">
      <div class="panel account-profile">
        <span class="account-avatar">
          <User size={28} aria-hidden="true" />
        </span>
        <div class="row-grow min-w-0">
          <div class="text-sm text-muted">{texts.account.signedInAs}</div>
          <div class="account-name ellipsis">{me.game_profile?.nickname ?? me.email}</div>
          <div class="text-sm text-muted">
            {me.email} · {texts.account.since} {formatDate(me.created_at)}
            {me.role !== "player" && ` · ${texts.staff.role[me.role]}`}
          </div>
        </div>
        <button type="button" class={secondaryButtonStyle} onClick={signOut}>
          <LogOut size={16} aria-hidden="true" />
          {texts.account.signOut}
        </button>
      </div>
      <form class="panel-14 panel-column" onSubmit={changeNickname}>
        <label for="account-nickname" class="qm-field-label">
          {texts.account.changeNickname}
        </label>
        <div class="row-gap">
          <input
            id="account-nickname"
            class={`${inputStyle} row-grow`}
            maxLength={16}
            value={nickname}
            onInput={(e) => setNickname(e.currentTarget.value)}
          />
          <button type="submit" class={`${primaryButtonStyle} flat`} disabled={nickname.trim() === current}>
            {texts.account.save}
          </button>
        </div>
        <span class="field-hint">{texts.account.nicknameHint}</span>
        {error && <Notice text={error} />}
      </form>
      <EmailPanel me={me} />
      <PasswordChangePanel />
      <TotpPanel me={me} />
      <AccountCenter />
    </div>
  );
}
