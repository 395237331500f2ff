import { useState } from "preact/hooks";
import { KeyRound, Mail, ShieldCheck } from "lucide-preact";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Me, TotpSetup } from "../../api/types";
import { texts } from "../../i18n/texts";
import { setAccount } from "../../stores/account";
import { Notice, NoteNotice, type Note } from "../../theme/Notice";
import {
  badgeStyle,
  fieldLabelStyle,
  inputStyle,
  panelStyle,
  panelTitleStyle,
  primaryButtonStyle,
  secondaryButtonStyle,
} from "../../theme/styles";
import { qrImageSource } from "./account";

const failedNote = (failure: unknown): Note => ({ ok: false, text: describeError(failure) });

export function EmailPanel(props: { me: Me }) {
  const [codeSent, setCodeSent] = useState(false);
  const [code, setCode] = useState("");
  const [note, setNote] = useState<Note | null>(null);
  const verified = props.me.email_verified === true;

  const send = () => {
    setNote(null);
    commandApi.accountSendEmailCode().then(
      () => {
        setCodeSent(true);
        setNote({ ok: true, text: texts.email.sent });
      },
      (failure) => setNote(failedNote(failure)),
    );
  };
  const confirm = (event: Event) => {
    event.preventDefault();
    setNote(null);
    commandApi.accountVerifyEmail(code).then(setAccount, (failure) => setNote(failedNote(failure)));
  };

  return (
    <section class={`${panelStyle} panel-column`}>
      <div class="panel-head">
        <Mail size={18} class="text-sky" aria-hidden="true" />
        <h2 class={panelTitleStyle}>{texts.email.title}</h2>
        <span class={`${badgeStyle(verified ? "ok" : "danger")} push-right`}>
          {verified ? texts.email.verified : texts.email.notVerified}
        </span>
      </div>
      <p class="text-sm">{props.me.email}</p>
      {!verified && (
        <>
          <p class="text-sm text-muted">{texts.email.why}</p>
          <div class="row-gap wrap">
            <button type="button" class={secondaryButtonStyle} onClick={send}>
              {texts.email.send}
            </button>
            {codeSent && (
              <form class="row-gap" onSubmit={confirm}>
                <input
                  class={`${inputStyle} w-10rem`}
                  required
                  placeholder={texts.email.code}
                  aria-label={texts.email.code}
                  value={code}
                  onInput={(e) => setCode(e.currentTarget.value)}
                />
                <button type="submit" class={primaryButtonStyle}>
                  {texts.email.confirm}
                </button>
              </form>
            )}
          </div>
        </>
      )}
      {note && <NoteNotice note={note} />}
    </section>
  );
}

export function PasswordChangePanel() {
  const [oldPassword, setOldPassword] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [note, setNote] = useState<Note | null>(null);

  const submit = (event: Event) => {
    event.preventDefault();
    setNote(null);
    commandApi.accountChangePassword(oldPassword, newPassword).then(
      (me) => {
        setOldPassword("");
        setNewPassword("");
        setNote({ ok: true, text: texts.password.changed });
        setAccount(me);
      },
      (failure) => setNote(failedNote(failure)),
    );
  };

  return (
    <form class={`${panelStyle} panel-column`} onSubmit={submit}>
      <div class="panel-head">
        <KeyRound size={18} class="text-violet" aria-hidden="true" />
        <h2 class={panelTitleStyle}>{texts.password.title}</h2>
      </div>
      <div class="row-gap wrap align-end">
        <label class={`${fieldLabelStyle} grow-180`}>
          {texts.password.old}
          <input
            type="password"
            class={inputStyle}
            required
            autoComplete="current-password"
            value={oldPassword}
            onInput={(e) => setOldPassword(e.currentTarget.value)}
          />
        </label>
        <label class={`${fieldLabelStyle} grow-180`}>
          {texts.password.new}
          <NewPasswordInput value={newPassword} onInput={setNewPassword} />
        </label>
        <button type="submit" class={secondaryButtonStyle}>
          {texts.password.save}
        </button>
      </div>
      {note && <NoteNotice note={note} />}
    </form>
  );
}

export function TotpPanel(props: { me: Me }) {
  const [setup, setSetup] = useState<TotpSetup | null>(null);
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const enabled = props.me.totp_enabled === true;

  const startSetup = () => {
    setError(null);
    commandApi.accountTotpSetup().then(setSetup, (failure) => setError(describeError(failure)));
  };
  const submit = (event: Event) => {
    event.preventDefault();
    setError(null);
    (enabled ? commandApi.accountTotpDisable(code) : commandApi.accountTotpEnable(code)).then(
      (me) => {
        setSetup(null);
        setCode("");
        setAccount(me);
      },
      (failure) => setError(describeError(failure)),
    );
  };

  return (
    <section class={`${panelStyle} panel-column`}>
      <div class="panel-head">
        <ShieldCheck size={18} class="text-teal" aria-hidden="true" />
        <h2 class={panelTitleStyle}>{texts.totp.title}</h2>
        <span class={`${badgeStyle(enabled ? "ok" : "muted")} push-right`}>{enabled ? texts.totp.on : texts.totp.off}</span>
      </div>
      <p class="text-sm text-muted">{props.me.role !== "player" ? texts.totp.whyStaff : texts.totp.why}</p>
      {!enabled && !setup && (
        <button type="button" class={`${secondaryButtonStyle} self-start`} onClick={startSetup}>
          {texts.totp.setUp}
        </button>
      )}
      {setup && (
        <>
          <p class="text-sm">{texts.totp.scan}</p>
          {setup.qr_svg && <img class="totp-qr" src={qrImageSource(setup.qr_svg)} alt={texts.totp.qrAlt} width={200} height={200} />}
          <details class="totp-manual" open={!setup.qr_svg}>
            <summary>{texts.totp.manual}</summary>
            <p class="text-sm text-muted">{texts.totp.addKey}</p>
            <code class="totp-secret">{setup.secret}</code>
          </details>
          <p class="text-sm">{texts.totp.enterCode}</p>
        </>
      )}
      {(setup || enabled) && (
        <form class="row-gap" onSubmit={submit}>
          <input
            class={`${inputStyle} w-10rem`}
            required
            pattern="[0-9 ]{6,8}"
            inputMode="numeric"
            autoComplete="one-time-code"
            placeholder={texts.reauth.code}
            aria-label={texts.reauth.code}
            value={code}
            onInput={(e) => setCode(e.currentTarget.value)}
          />
          <button type="submit" class={enabled ? secondaryButtonStyle : primaryButtonStyle}>
            {enabled ? texts.totp.disable : texts.totp.enable}
          </button>
        </form>
      )}
      {error && <Notice text={error} className="mt-1" />}
    </section>
  );
}

/** The new password as both password forms take it: 8 to 128 characters, never trimmed. */
export function NewPasswordInput(props: { value: string; onInput: (value: string) => void }) {
  return (
    <input
      type="password"
      class={inputStyle}
      required
      minLength={8}
      maxLength={128}
      autoComplete="new-password"
      value={props.value}
      onInput={(e) => props.onInput(e.currentTarget.value)}
    />
  );
}
