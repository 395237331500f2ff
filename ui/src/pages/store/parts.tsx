import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { CalendarClock, Gift, ShoppingBag } from "lucide-preact";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Balance, CoinPack, Currency, Entitlement, Order, Product } from "../../api/types";
import { formatText, texts, uiLanguage } from "../../i18n/texts";
import { Amount, CurrencyIcon } from "../../theme/Amount";
import { formatDate, formatDateTime, formatNumber, formatRelativeTime } from "../../theme/format";
import { NoteNotice, type Note } from "../../theme/Notice";
import { useSingleFlight } from "../../theme/singleFlight";
import { badgeStyle, panelStyle, panelTitleStyle, primaryButtonStyle, secondaryButtonStyle } from "../../theme/styles";
import { buyButtonState, categoryText, isSoldOut, orderStatusText, startTopUpPoll } from "./store";

export function BalanceChip(props: { currency: Currency; value: number | null; hint: string }) {
  return (
    <span class="panel balance-chip" title={props.hint}>
      <CurrencyIcon currency={props.currency} size={18} />
      {props.value === null ? "…" : formatNumber(props.value)}
      <span class="text-sm text-muted normal">{props.currency === "gems" ? texts.store.gems : texts.store.coins}</span>
    </span>
  );
}

export function DailyBonusPanel(props: { balance: Balance; onBalance: (balance: Balance) => void }) {
  const [note, setNote] = useState<Note | null>(null);
  const [claiming, runClaim] = useSingleFlight();
  const daily = props.balance.daily!;
  const amount = formatNumber(daily.amount);
  const claim = () =>
    runClaim(async () => {
      setNote(null);
      try {
        const balance = await commandApi.shopClaimDaily();
        props.onBalance(balance);
        setNote({
          ok: true,
          text: formatText(texts.store.daily.claimed, { when: formatRelativeTime(balance.daily?.next_at, uiLanguage) }),
        });
      } catch (failure) {
        setNote({ ok: false, text: describeError(failure) });
      }
    });
  return (
    <section class={`${panelStyle} panel-column`}>
      <div class="panel-head">
        <span class="store-tile tint-accent">
          <Gift size={20} aria-hidden="true" />
        </span>
        <div>
          <h2 class={panelTitleStyle}>{texts.store.daily.title}</h2>
          <p class="text-sm text-muted">{formatText(texts.store.daily.hint, { amount })}</p>
        </div>
        <span class="push-right">
          {daily.available ? (
            <button type="button" class={primaryButtonStyle} disabled={claiming} onClick={claim}>
              {formatText(texts.store.daily.claim, { amount })}
            </button>
          ) : (
            <span class="text-sm text-subtle">
              {formatText(texts.store.daily.next, { when: formatRelativeTime(daily.next_at, uiLanguage) })}
            </span>
          )}
        </span>
      </div>
      {note && <NoteNotice note={note} />}
    </section>
  );
}

export function PurchasesPanel(props: { entitlements: readonly Entitlement[] }) {
  return (
    <section class={`${panelStyle} panel-column tight`}>
      <div class="panel-head">
        <span class="store-tile tint-violet">
          <CalendarClock size={20} aria-hidden="true" />
        </span>
        <h2 class={panelTitleStyle}>{texts.store.perks.title}</h2>
      </div>
      {props.entitlements.map((entitlement) => (
        <div key={entitlement.id} class="rule-row">
          <span class="row-grow semibold ellipsis">{entitlement.product_name}</span>
          {entitlement.expires_at ? (
            <span class={badgeStyle("violet")}>
              {formatText(texts.store.perks.until, { date: formatDate(entitlement.expires_at) })}
            </span>
          ) : (
            <span class={badgeStyle("ok")}>{texts.store.perks.forever}</span>
          )}
        </div>
      ))}
    </section>
  );
}

export function ProductCard(props: {
  product: Product;
  balance: Balance | null;
  canBuy: boolean;
  /** An order is on its way: no price button takes a second press until it is answered. */
  buying: boolean;
  owned: boolean;
  onBuy: (product: Product, currency: Currency) => void;
}) {
  const { product } = props;
  const soldOut = isSoldOut(product);
  const rows: [Currency, number][] = [];
  if (product.price !== null) rows.push(["coins", product.price]);
  if (product.price_gems !== null) rows.push(["gems", product.price_gems]);
  return (
    <article class="panel product-card">
      {product.image_url ? (
        <img class="product-cover" src={product.image_url} alt="" loading="lazy" referrerpolicy="no-referrer" />
      ) : (
        <div class="product-cover cover-fill" aria-hidden="true">
          <ShoppingBag size={36} />
        </div>
      )}
      <div class="product-body">
        <div class="product-badges">
          <span class={badgeStyle("rose")}>{categoryText(product.category)}</span>
          {product.duration_days === null
            ? product.group_key !== null && <span class={badgeStyle("ok")}>{texts.store.forever}</span>
            : <span class={badgeStyle("violet")}>{formatText(texts.store.days, { n: String(product.duration_days) })}</span>}
          {product.cosmetic && product.category !== "cosmetics" && <span class={badgeStyle("sky")}>{texts.store.cosmetic}</span>}
          {product.stock !== null && !soldOut && (
            <span class={badgeStyle("muted")}>{formatText(texts.store.left, { n: String(product.stock) })}</span>
          )}
          {props.owned && <span class={badgeStyle("ok")}>{texts.store.active}</span>}
        </div>
        <h2 class="product-name">{product.name}</h2>
        <p class="product-description">{product.description}</p>
        {product.per_user_limit !== null && (
          <p class="text-xs text-subtle">{formatText(texts.store.limit, { n: String(product.per_user_limit) })}</p>
        )}
        {rows.map(([currency, price]) => {
          const state = buyButtonState(product, currency, props.balance, props.canBuy);
          return (
            <div key={currency} class="product-price">
              <Amount value={price} currency={currency} size={18} className="product-amount" />
              <button
                type="button"
                class={currency === "coins" ? primaryButtonStyle : secondaryButtonStyle}
                disabled={!state.enabled || props.buying}
                title={state.tooltip ?? undefined}
                onClick={() => props.onBuy(product, currency)}
              >
                {state.label}
              </button>
            </div>
          );
        })}
      </div>
    </article>
  );
}

function statusTone(status: string): string {
  return status === "refunded" ? "text-danger" : status === "delivered" ? "text-accent" : "text-muted";
}

/** Shared with the staff user card, which adds a refund action per order. */
export function OrderList(props: { orders: readonly Order[]; action?: (order: Order) => ComponentChildren }) {
  if (props.orders.length === 0) return <p class="text-sm text-muted">{texts.store.noOrders}</p>;
  return (
    <ul class="rule-list text-sm">
      {props.orders.map((order) => (
        <li key={order.id} class="rule-row">
          <span class="col-7 text-xs text-muted">{formatDateTime(order.created_at)}</span>
          <span class="row-grow semibold ellipsis">{order.product_name}</span>
          <span class={`text-xs ${statusTone(order.status)}`}>{orderStatusText(order.status)}</span>
          <span class="col-5 align-right">
            <Amount value={order.price} currency={order.currency ?? "coins"} />
          </span>
          {props.action?.(order)}
        </li>
      ))}
    </ul>
  );
}

export function GemTopUpPanel(props: { gems: number | null; onBalance: (balance: Balance) => void }) {
  const [packs, setPacks] = useState<CoinPack[] | null>(null);
  const [note, setNote] = useState<Note | null>(null);
  const [polling, setPolling] = useState(false);
  const [starting, runStart] = useSingleFlight();
  const stopPoll = useRef<(() => void) | null>(null);
  const onBalance = useRef(props.onBalance);
  onBalance.current = props.onBalance;

  useEffect(() => {
    commandApi.shopCoinPacks().then(setPacks, () => setPacks([]));
    return () => stopPoll.current?.();
  }, []);

  const topUp = (pack: CoinPack) =>
    runStart(async () => {
      setNote(null);
      const baseline = props.gems ?? 0;
      try {
        await commandApi.shopTopup(pack.id);
      } catch (failure) {
        setNote({ ok: false, text: describeError(failure) });
        return;
      }
      setNote({ ok: true, text: texts.store.topUpOpened });
      setPolling(true);
      stopPoll.current?.();
      stopPoll.current = startTopUpPoll(baseline, {
        request: () => commandApi.shopBalance(),
        onBalance: (balance) => onBalance.current(balance),
        onArrived: (gems) => setNote({ ok: true, text: formatText(texts.store.topUpDone, { gems: formatNumber(gems) }) }),
        onStopped: () => setPolling(false),
      });
    });

  return (
    <section class={`${panelStyle} panel-column`}>
      <h2 class={panelTitleStyle}>{texts.store.topUp}</h2>
      <p class="text-sm text-muted">
        {texts.store.topUpHint} {texts.store.gemsHint}
      </p>
      {packs?.length === 0 && <p class="text-sm text-muted">{texts.store.noPacks}</p>}
      <div class="row-gap wrap">
        {(packs ?? []).map((pack) => (
          <button key={pack.id} type="button" class={secondaryButtonStyle} disabled={polling || starting} onClick={() => topUp(pack)}>
            <Amount value={pack.coins} currency="gems" />
            <span class="text-muted">· {pack.price_label || pack.name}</span>
          </button>
        ))}
      </div>
      {note && <NoteNotice note={note} className="mt-1" />}
    </section>
  );
}
