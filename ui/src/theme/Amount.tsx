import { Coins, Gem } from "lucide-preact";
import type { Currency } from "../api/types";
import { texts } from "../i18n/texts";
import { formatNumber } from "./format";

export function currencyName(currency: Currency): string {
  return currency === "gems" ? texts.store.gems : texts.store.coins;
}

export function CurrencyIcon(props: { currency: Currency; size?: number }) {
  const Icon = props.currency === "gems" ? Gem : Coins;
  return (
    <Icon
      size={props.size ?? 16}
      role="img"
      aria-label={currencyName(props.currency)}
      class={props.currency === "gems" ? "text-sky" : "text-accent"}
    />
  );
}

export function Amount(props: { value: number; currency: Currency; signed?: boolean; size?: number; className?: string }) {
  return (
    <span class={`qm-amount ${props.className ?? ""}`}>
      <CurrencyIcon currency={props.currency} size={props.size} />
      {props.signed && props.value > 0 ? "+" : ""}
      {formatNumber(props.value)}
    </span>
  );
}

export function amountText(value: number, currency: Currency): string {
  return `${formatNumber(value)} ${currencyName(currency).toLowerCase()}`;
}
