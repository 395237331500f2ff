import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { Currency, Entitlement, UserBalance } from "../../../api/types";
import { formatText, texts } from "../../../i18n/texts";
import { withReauth } from "../../../stores/reauth";
import { Amount } from "../../../theme/Amount";
import { formatDateTime } from "../../../theme/format";
import { Notice } from "../../../theme/Notice";
import { badgeStyle, fieldLabelStyle, inputStyle, panelStyle, panelTitleStyle, primaryButtonStyle, smallButtonStyle } from "../../../theme/styles";
import { LedgerList } from "../../account/lists";
import { OrderList } from "../../store/parts";
import { useSingleFlight } from "../../../theme/singleFlight";
import { IntegerInput } from "../fields/IntegerInput";

export function StaffEntitlementList(props: { items: readonly Entitlement[]; busy: boolean; onRevoke: (item: Entitlement) => void }) {
  return (
    <div class="staff-column-tight">
      <h4 class="staff-caps">{texts.staff.users.entitlements}</h4>
      {props.items.length === 0 ? (
        <p class="text-sm text-muted">{texts.staff.users.noEntitlements}</p>
      ) : (
        <ul class="staff-list">
          {props.items.map((item) => (
            <li key={item.id} class="staff-entitlement text-sm">
              <span class="semibold ellipsis staff-grow">{item.product_name}</span>
              {item.ended_at ? (
                <span class={badgeStyle("muted")}>
                  {texts.staff.users.ended} {formatDateTime(item.ended_at)}
                  {item.end_reason && ` · ${item.end_reason}`}
                </span>
              ) : (
                <>
                  {item.expires_at ? (
                    <span class={badgeStyle("violet")}>{formatText(texts.store.perks.until, { date: formatDateTime(item.expires_at) })}</span>
                  ) : (
                    <span class={badgeStyle("ok")}>{texts.store.perks.forever}</span>
                  )}
                  <button type="button" class={`${smallButtonStyle} staff-small-danger`} disabled={props.busy} onClick={() => props.onRevoke(item)}>
                    {texts.staff.users.revoke}
                  </button>
                </>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function StaffBalancePanel(props: { id: string }) {
  const { id } = props;
  const [wallet, setWallet] = useState<UserBalance | null>(null);
  const [amount, setAmount] = useState("");
  const [note, setNote] = useState("");
  const [currency, setCurrency] = useState<Currency>("coins");
  const [error, setError] = useState<string | null>(null);
  const [busy, run] = useSingleFlight();

  const load = () => commandApi.staffUserBalance(id).then(setWallet, (failure) => setError(describeError(failure)));
  useEffect(() => void load(), []);

  const change = async (operation: () => Promise<unknown>, after?: () => void) => {
    setError(null);
    try {
      await withReauth(operation);
    } catch (failure) {
      setError(describeError(failure));
      return;
    }
    after?.();
    await load();
  };

  const apply = (event: Event) => {
    event.preventDefault();
    const value = Number.parseInt(amount, 10);
    if (!Number.isFinite(value) || value === 0) return;
    void run(() =>
      change(
        () => commandApi.staffAdjustBalance(id, value, note.trim(), currency),
        () => {
          setAmount("");
          setNote("");
        },
      ),
    );
  };

  const refund = (orderId: string) =>
    run(async () => {
      if (window.confirm(texts.staff.users.confirmRefund)) await change(() => commandApi.staffRefund(orderId, null));
    });

  const revoke = (item: Entitlement) =>
    run(async () => {
      if (window.confirm(formatText(texts.staff.users.confirmRevoke, { name: item.product_name }))) {
        await change(() => commandApi.staffRevokeEntitlement(item.id, null));
      }
    });

  return (
    <section class={`${panelStyle} staff-column`}>
      <div class="staff-row staff-between">
        <h3 class={panelTitleStyle}>{texts.staff.users.balance}</h3>
        <span class="staff-wallet">
          {wallet ? (
            <>
              <Amount value={wallet.coins ?? wallet.balance} currency="coins" size={18} />
              <Amount value={wallet.gems ?? 0} currency="gems" size={18} />
            </>
          ) : (
            "…"
          )}
        </span>
      </div>
      {error && <Notice text={error} />}
      <form class="staff-row staff-wrap staff-end" onSubmit={apply}>
        <label class={fieldLabelStyle}>
          {texts.staff.users.amount}
          <IntegerInput class={`${inputStyle} staff-w-9`} required pattern="-?[0-9]+" value={amount} onValue={setAmount} />
        </label>
        <label class={fieldLabelStyle}>
          {texts.staff.users.currency}
          <select class={`${inputStyle} staff-w-8`} value={currency} onChange={(e) => setCurrency(e.currentTarget.value as Currency)}>
            <option value="coins">{texts.store.coins}</option>
            <option value="gems">{texts.store.gems}</option>
          </select>
        </label>
        <label class={`${fieldLabelStyle} staff-grow staff-min-160`}>
          {texts.staff.users.note}
          <input class={inputStyle} required value={note} onInput={(e) => setNote(e.currentTarget.value)} />
        </label>
        <button type="submit" class={primaryButtonStyle} disabled={busy}>
          {texts.staff.users.apply}
        </button>
      </form>
      {wallet && (
        <>
          <StaffEntitlementList items={wallet.entitlements ?? []} busy={busy} onRevoke={revoke} />
          <OrderList
            orders={wallet.orders}
            action={(order) =>
              order.status !== "refunded" && (
                <button type="button" class={`${smallButtonStyle} staff-small-outline`} disabled={busy} onClick={() => refund(order.id)}>
                  {texts.staff.users.refund}
                </button>
              )
            }
          />
          <LedgerList entries={wallet.ledger} />
        </>
      )}
    </section>
  );
}
