import { useEffect, useState } from "preact/hooks";
import { texts } from "../../i18n/texts";
import { accountStore, refreshAccount } from "../../stores/account";
import { useStore } from "../../stores/store";
import { AuthForm } from "./AuthForm";
import { PasswordResetForm } from "./PasswordResetForm";
import { SignedInView } from "./SignedInView";

function SignedOutView() {
  const [showReset, setShowReset] = useState(false);
  if (showReset) return <PasswordResetForm onBack={() => setShowReset(false)} />;
  return (
    <>
      <AuthForm />
      <button type="button" class="link-button self-start" onClick={() => setShowReset(true)}>
        {texts.password.forgot}
      </button>
    </>
  );
}

export function AccountPage() {
  const account = useStore(accountStore);
  useEffect(refreshAccount, []);
  return (
    <div class="account-page">
      <h1 class="page-heading">{texts.account.title}</h1>
      {account.status === "loading" && <p class="text-muted">{texts.account.loading}</p>}
      {account.status === "offline" && <p class="panel-14 text-sm">{texts.account.offline}</p>}
      {account.status === "signedOut" && <SignedOutView />}
      {account.status === "signedIn" && <SignedInView me={account.me} />}
    </div>
  );
}
