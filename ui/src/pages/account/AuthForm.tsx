import { useEffect, useRef, useState } from "preact/hooks";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import { texts } from "../../i18n/texts";
import { setAccount } from "../../stores/account";
import { Notice } from "../../theme/Notice";
import { inputStyle } from "../../theme/styles";
import { codeDigits, isCodeRequired } from "./account";

type Mode = "signIn" | "signUp";

export function AuthForm() {
  const [mode, setMode] = useState<Mode>("signIn");
  const [login, setLogin] = useState("");
  const [email, setEmail] = useState("");
  const [nickname, setNickname] = useState("");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [codeAsked, setCodeAsked] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const codeField = useRef<HTMLInputElement>(null);
  const showCode = mode === "signIn" && codeAsked;

  useEffect(() => {
    if (showCode) codeField.current?.focus();
  }, [showCode]);

  const submit = async (event: Event) => {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      const me =
        mode === "signIn"
          ? await commandApi.accountLogin(login, password, codeAsked ? code : null)
          : await commandApi.accountRegister(email, password, nickname);
      setAccount(me);
    } catch (failure) {
      if (isCodeRequired(failure)) setCodeAsked(true);
      setCode("");
      setError(describeError(failure));
    } finally {
      setBusy(false);
    }
  };

  const tab = (which: Mode, label: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={mode === which}
      class={`auth-tab${mode === which ? " chosen" : ""}`}
      onClick={() => {
        setMode(which);
        setError(null);
      }}
    >
      {label}
    </button>
  );

  return (
    <form class="panel account-form" onSubmit={submit}>
      <div role="tablist" class="auth-tabs">
        {tab("signIn", texts.account.signIn)}
        {tab("signUp", texts.account.signUp)}
      </div>
      <p class="text-sm text-muted">{texts.account.why}</p>
      {mode === "signIn" ? (
        <label class="qm-field-label">
          {texts.account.login}
          <input class={inputStyle} required autoComplete="username" value={login} onInput={(e) => setLogin(e.currentTarget.value)} />
        </label>
      ) : (
        <>
          <label class="qm-field-label">
            {texts.account.email}
            <input type="email" class={inputStyle} required autoComplete="email" value={email} onInput={(e) => setEmail(e.currentTarget.value)} />
          </label>
          <label class="qm-field-label">
            {texts.account.nickname}
            <input
              class={inputStyle}
              required
              minLength={3}
              maxLength={16}
              pattern="[A-Za-z0-9_]{3,16}"
              autoComplete="nickname"
              value={nickname}
              onInput={(e) => setNickname(e.currentTarget.value)}
            />
            <span class="field-hint">{texts.account.nicknameHint}</span>
          </label>
        </>
      )}
      <label class="qm-field-label">
        {texts.account.password}
        <input
          type="password"
          class={inputStyle}
          required
          minLength={mode === "signUp" ? 8 : undefined}
          autoComplete={mode === "signUp" ? "new-password" : "current-password"}
          value={password}
          onInput={(e) => setPassword(e.currentTarget.value)}
        />
        {mode === "signUp" && <span class="field-hint">{texts.account.passwordHint}</span>}
      </label>
      {showCode && (
        <label class="qm-field-label">
          {texts.account.totpCode}
          <input
            ref={codeField}
            class={inputStyle}
            required
            pattern="[0-9]{6}"
            inputMode="numeric"
            autoComplete="one-time-code"
            value={code}
            onInput={(e) => {
              const digits = codeDigits(e.currentTarget.value);
              e.currentTarget.value = digits;
              setCode(digits);
            }}
          />
        </label>
      )}
      {error && <Notice text={error} />}
      <button type="submit" class="qm-button qm-button-primary flat" disabled={busy}>
        {mode === "signIn" ? texts.account.signIn : texts.account.signUp}
      </button>
    </form>
  );
}
