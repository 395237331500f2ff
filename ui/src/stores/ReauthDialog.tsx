import { useEffect, useRef, useState } from "preact/hooks";
import { commandApi } from "../api";
import { describeError } from "../api/errors";
import { texts } from "../i18n/texts";
import { Link } from "../router/Link";
import { Notice } from "../theme/Notice";
import { fieldLabelStyle, inputStyle, secondaryButtonStyle } from "../theme/styles";
import { accountStore } from "./account";
import { finishReauth, reauthStore } from "./reauth";
import { useStore } from "./store";

const focusable = "input, button, select, textarea, a[href], [tabindex]:not([tabindex='-1'])";

function focusableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(focusable)].filter((element) => !(element as HTMLButtonElement).disabled);
}

/**
 * Keeps the keyboard inside the dialog while it is open: the first field takes focus on open, Tab and
 * Shift+Tab go round its own controls, and a key press aimed at the page behind brings focus back.
 */
function useFocusInside(ref: { current: HTMLElement | null }) {
  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const before = document.activeElement as HTMLElement | null;
    focusableIn(dialog)[0]?.focus();
    const onKey = (event: KeyboardEvent) => {
      const inside = focusableIn(dialog);
      if (!dialog.contains(event.target as Node)) {
        event.preventDefault();
        event.stopPropagation();
        inside[0]?.focus();
        return;
      }
      if (event.key !== "Tab" || inside.length === 0) return;
      const first = inside[0]!;
      const last = inside[inside.length - 1]!;
      if (event.shiftKey && document.activeElement === first) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && document.activeElement === last) {
        event.preventDefault();
        first.focus();
      }
    };
    const onFocus = (event: FocusEvent) => {
      if (!dialog.contains(event.target as Node)) focusableIn(dialog)[0]?.focus();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocus, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocus, true);
      if (before && before.isConnected) before.focus();
    };
  }, []);
}

function errorCode(error: unknown): string | undefined {
  return typeof error === "object" && error !== null ? ((error as { code?: unknown }).code as string) : undefined;
}

export function ReauthDialog() {
  const account = useStore(accountStore);
  const showCode = account.status === "signedIn" && account.me.totp_enabled === true;
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [totpRequired, setTotpRequired] = useState(false);
  const [busy, setBusy] = useState(false);
  const dialog = useRef<HTMLFormElement>(null);
  useFocusInside(dialog);

  const submit = async (event: Event) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    try {
      await commandApi.accountReauth(password, showCode ? code : null);
      finishReauth(true);
    } catch (failure) {
      const failedCode = errorCode(failure);
      if (failedCode === "totp_required") setTotpRequired(true);
      if (failedCode === "totp_invalid" || failedCode === "clock_skew") setCode("");
      setError(describeError(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div class="qm-overlay">
      <form ref={dialog} class="qm-reauth" role="dialog" aria-modal="true" aria-labelledby="reauth-title" onSubmit={submit}>
        <h2 id="reauth-title" class="qm-reauth-title">
          {texts.reauth.title}
        </h2>
        <p class="text-sm text-muted">{texts.reauth.why}</p>
        <p class="text-xs text-subtle">{texts.reauth.whichPassword}</p>
        {totpRequired ? (
          <Notice text={texts.reauth.totpRequired}>
            <Link to="/account" class="link" onClick={() => finishReauth(false)}>
              {texts.reauth.openAccount}
            </Link>
          </Notice>
        ) : (
          <>
            <label class={fieldLabelStyle}>
              {texts.account.password}
              <input
                type="password"
                class={inputStyle}
                autoComplete="current-password"
                required
                value={password}
                onInput={(e) => setPassword(e.currentTarget.value)}
              />
            </label>
            {showCode && (
              <label class={fieldLabelStyle}>
                {texts.reauth.code}
                <input
                  class={inputStyle}
                  inputMode="numeric"
                  autoComplete="one-time-code"
                  required
                  pattern="[0-9 ]{6,8}"
                  value={code}
                  onInput={(e) => setCode(e.currentTarget.value)}
                />
              </label>
            )}
            {error && <Notice text={error} />}
          </>
        )}
        <div class="qm-reauth-buttons">
          <button type="button" class={secondaryButtonStyle} onClick={() => finishReauth(false)}>
            {texts.reauth.cancel}
          </button>
          {!totpRequired && (
            <button type="submit" class="qm-button qm-reauth-confirm" disabled={busy}>
              {texts.reauth.confirm}
            </button>
          )}
        </div>
      </form>
    </div>
  );
}

export function ReauthHost() {
  const { pending } = useStore(reauthStore);
  return pending ? <ReauthDialog /> : null;
}
