import type * as T from "../api/types";
import { previewData } from "./data";
import { nowIso, previewUser, type Answers } from "./records";
import { desktopOnly, fail, refuse } from "./refusals";

export const sampleTotpSecret = "TQ7NRMVC2KZA6LUE";
const deviceName = "Quillmarsh Launcher (windows)";
const dailyPauseMs = 28_800_000;

function signIn(user: T.Me): T.Me {
  previewData.user = user;
  return user;
}

function signOut(): null {
  previewData.user = null;
  return null;
}

/** A change of one's own account; signed out there is nothing to change in the preview. */
function changeMe(change: (me: T.Me) => void): T.Me {
  const me = previewData.user;
  if (!me) refuse(desktopOnly.other);
  change(me);
  return me;
}

function claimDaily(): T.Balance {
  const balance = previewData.balance;
  if (!balance.daily?.available) fail("alreadyClaimed");
  balance.coins += balance.daily.amount;
  balance.balance = balance.coins;
  balance.daily = { ...balance.daily, available: false, next_at: new Date(Date.now() + dailyPauseMs).toISOString() };
  return balance;
}

export const accountAnswers = {
  account_me: () => previewData.user,
  account_login: ({ login }: { login: string }) => {
    const trimmed = login.trim();
    return signIn(trimmed.includes("@") ? previewUser(trimmed, "Player") : previewUser("player@example.org", trimmed));
  },
  account_register: ({ email, nickname }: { email: string; nickname: string }) => signIn(previewUser(email.trim(), nickname.trim())),
  account_logout: signOut,
  account_revoke_all: signOut,
  account_change_nickname: ({ nickname }: { nickname: string }) => {
    const me = previewData.user;
    if (!me) fail("signedOut");
    // Only the game profile changes: the account keeps its age, verified address and two-factor codes.
    const profileId = me.game_profile?.game_profile_id ?? "00000000-0000-4000-8000-000000000002";
    me.game_profile = { game_profile_id: profileId, nickname: nickname.trim() };
    return me;
  },
  account_verify_email: () => changeMe((me) => (me.email_verified = true)),
  account_totp_enable: () => changeMe((me) => (me.totp_enabled = true)),
  account_totp_disable: () => changeMe((me) => (me.totp_enabled = false)),
  account_change_password: () => changeMe(() => undefined),
  account_sessions: (): T.SessionInfo[] => {
    const now = nowIso();
    return [{ id: "s1", device_name: deviceName, created_at: now, last_used_at: now }];
  },
  account_history: (): T.History => ({
    sign_ins: [{ success: true, ip: "127.0.0.1", device_name: deviceName, created_at: nowIso() }],
    nicknames: [],
  }),
  account_totp_setup: (): T.TotpSetup => ({
    secret: sampleTotpSecret,
    otpauth_url: `otpauth://totp/Quillmarsh:preview?secret=${sampleTotpSecret}&issuer=Quillmarsh`,
    qr_svg: null,
  }),
  account_revoke_session: () => null,
  account_send_email_code: () => null,
  account_forgot_password: () => null,
  account_reset_password: () => null,
  account_reauth: () => null,

  shop_products: () => previewData.products.filter((product) => product.active),
  shop_coin_packs: () => previewData.coinPacks.filter((pack) => pack.active),
  shop_balance: () => previewData.balance,
  shop_claim_daily: claimDaily,
  shop_entitlements: () => previewData.entitlements,
  shop_ledger: () => [],
  shop_orders: () => [],
  shop_buy: () => refuse(desktopOnly.other),
  shop_topup: () => refuse(desktopOnly.other),
} satisfies Answers;
