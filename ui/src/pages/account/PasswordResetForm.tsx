import { useState } from "preact/hooks";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import { texts } from "../../i18n/texts";
import { NoteNotice, type Note } from "../../theme/Notice";
import { inputStyle, primaryButtonStyle, secondaryButtonStyle } from "../../theme/styles";
import { NewPasswordInput } from "./panels";

export function PasswordResetForm(props: { onBack: () => void }) {
  const [email, setEmail] = useState("");
  const [code, setCode] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [codeSent, setCodeSent] = useState(false);
  const [note, setNote] = useState<Note | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: Event) => {
    event.preventDefault();
    setNote(null);
    setBusy(true);
    try {
      if (!codeSent) {
        await commandApi.accountForgotPassword(email);
        setCodeSent(true);
        setNote({ ok: true, text: texts.password.codeSent });
      } else {
        await commandApi.accountResetPassword(email, code, newPassword);
        setNote({ ok: true, text: texts.password.resetDone });
      }
    } catch (failure) {
      setNote({ ok: false, text: describeError(failure) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <form class="panel account-form" onSubmit={submit}>
      <h2 class="qm-panel-title">{texts.password.forgotTitle}</h2>
      <p class="text-sm text-muted">{texts.password.forgotWhy}</p>
      <label class="qm-field-label">
        {texts.account.email}
        <input type="email" class={inputStyle} required readOnly={codeSent} value={email} onInput={(e) => setEmail(e.currentTarget.value)} />
      </label>
      {codeSent && (
        <>
          <label class="qm-field-label">
            {texts.password.code}
            <input class={inputStyle} required autoComplete="one-time-code" value={code} onInput={(e) => setCode(e.currentTarget.value)} />
          </label>
          <label class="qm-field-label">
            {texts.password.new}
            <NewPasswordInput value={newPassword} onInput={setNewPassword} />
          </label>
        </>
      )}
      {note && <NoteNotice note={note} />}
      <div class="row-gap">
        <button type="submit" class={primaryButtonStyle} disabled={busy}>
          {codeSent ? texts.password.reset : texts.password.sendCode}
        </button>
        <button type="button" class={secondaryButtonStyle} onClick={props.onBack}>
          {texts.password.back}
        </button>
      </div>
    </form>
  );
}
