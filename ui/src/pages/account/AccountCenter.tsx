import { useEffect, useState } from "preact/hooks";
import { Coins, Monitor } from "lucide-preact";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Balance, History, LedgerEntry, SessionInfo } from "../../api/types";
import { texts } from "../../i18n/texts";
import { setAccount } from "../../stores/account";
import { Amount } from "../../theme/Amount";
import { formatDateTime } from "../../theme/format";
import { Notice } from "../../theme/Notice";
import { panelStyle, panelTitleStyle, secondaryButtonStyle } from "../../theme/styles";
import { ledgerPageSize, nextLedger } from "./account";
import { LedgerList, NicknameHistoryList, SignInList } from "./lists";

// These panels load once when shown; an error, once set, stays until they are shown anew.

export function BalanceLedgerPanel() {
  const [balance, setBalance] = useState<Balance | null>(null);
  const [entries, setEntries] = useState<LedgerEntry[]>([]);
  const [hasMore, setHasMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const fail = (failure: unknown) => setError(describeError(failure));

  const loadPage = (before: number | null, shown: LedgerEntry[]) =>
    commandApi.shopLedger(before, ledgerPageSize).then((page) => {
      const next = nextLedger(shown, page, before);
      setEntries(next.entries);
      setHasMore(next.hasMore);
    }, fail);

  useEffect(() => {
    commandApi.shopBalance().then(setBalance, fail);
    loadPage(null, []);
  }, []);

  return (
    <section class={`${panelStyle} panel-column`}>
      <div class="panel-head">
        <Coins size={18} class="text-accent" aria-hidden="true" />
        <h2 class={panelTitleStyle}>{texts.center.balance}</h2>
        <span class="push-right balance-figures">
          {balance ? (
            <>
              <Amount value={balance.coins} currency="coins" size={18} />
              <Amount value={balance.gems} currency="gems" size={18} />
            </>
          ) : (
            "…"
          )}
        </span>
      </div>
      {error && <Notice text={error} />}
      <h3 class="small-caps-heading">{texts.center.ledger}</h3>
      <LedgerList entries={entries} />
      {hasMore && (
        <button type="button" class={`${secondaryButtonStyle} self-start mt-1`} onClick={() => loadPage(entries.at(-1)!.id, entries)}>
          {texts.center.olderEntries}
        </button>
      )}
    </section>
  );
}

export function DevicesPanel() {
  const [sessions, setSessions] = useState<SessionInfo[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const fail = (failure: unknown) => setError(describeError(failure));

  useEffect(() => {
    commandApi.accountSessions().then(setSessions, fail);
  }, []);

  const revoke = (id: string) =>
    commandApi.accountRevokeSession(id).then(
      () => setSessions((list) => (list ?? []).filter((session) => session.id !== id)),
      fail,
    );
  const revokeAll = () => {
    if (!globalThis.confirm(texts.center.confirmSignOutAll)) return;
    commandApi.accountRevokeAll().then(() => setAccount(null), fail);
  };

  return (
    <section class={`${panelStyle} panel-column`}>
      <div class="panel-head">
        <Monitor size={18} class="text-accent" aria-hidden="true" />
        <h2 class={panelTitleStyle}>{texts.center.devices}</h2>
        <button type="button" class="push-right danger-small" onClick={revokeAll}>
          {texts.center.signOutAll}
        </button>
      </div>
      {error && <Notice text={error} />}
      <ul class="rule-list">
        {(sessions ?? []).map((session) => (
          <li key={session.id} class="rule-row">
            <div class="row-grow min-w-0">
              <div class="semibold ellipsis">{session.device_name ?? texts.center.unknownDevice}</div>
              <div class="text-xs text-muted">
                {formatDateTime(session.created_at)} · {texts.center.lastUsed} {formatDateTime(session.last_used_at)}
              </div>
            </div>
            <button type="button" class="secondary-small" onClick={() => revoke(session.id)}>
              {texts.center.signOutDevice}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function HistoryPanel() {
  const [history, setHistory] = useState<History | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    commandApi.accountHistory().then(setHistory, (failure) => setError(describeError(failure)));
  }, []);

  return (
    <section class={`${panelStyle} panel-column`}>
      {error && <Notice text={error} />}
      <div class="history-columns">
        <div class="panel-column">
          <h2 class={panelTitleStyle}>{texts.center.signIns}</h2>
          {history && <SignInList items={history.sign_ins} />}
        </div>
        <div class="panel-column">
          <h2 class={panelTitleStyle}>{texts.center.nicknames}</h2>
          {history && <NicknameHistoryList items={history.nicknames} />}
        </div>
      </div>
    </section>
  );
}

export function AccountCenter() {
  return (
    <div class="account-center">
      <BalanceLedgerPanel />
      <DevicesPanel />
      <HistoryPanel />
    </div>
  );
}
