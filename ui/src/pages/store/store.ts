import { productCategories } from "../../api/constants";
import type { Balance, Currency, Entitlement, Product } from "../../api/types";
import { texts } from "../../i18n/texts";

export const pollInterval = 4000;
export const pollLimit = 45;

export function runningEntitlements(entitlements: readonly Entitlement[]): Entitlement[] {
  return entitlements.filter((entitlement) => !entitlement.ended_at);
}

/** Only the known categories get a tab, in their fixed order, whatever the order of the products. */
export function shownCategories(products: readonly Product[]): string[] {
  return productCategories.filter((category) => products.some((product) => product.category === category));
}

export function visibleProducts(products: readonly Product[], category: string): Product[] {
  return category === "all" ? [...products] : products.filter((product) => product.category === category);
}

export function isOwned(product: Product, running: readonly Entitlement[]): boolean {
  return running.some((entitlement) => entitlement.product_slug === product.slug);
}

export function isSoldOut(product: Product): boolean {
  return product.stock !== null && product.stock <= 0;
}

export function priceOf(product: Product, currency: Currency): number | null {
  return currency === "gems" ? product.price_gems : product.price;
}

export interface BuyButtonState {
  label: string;
  tooltip: string | null;
  enabled: boolean;
}

/** Sold out wins over a short balance, which wins over being signed out. */
export function buyButtonState(product: Product, currency: Currency, balance: Balance | null, canBuy: boolean): BuyButtonState {
  const price = priceOf(product, currency) ?? 0;
  if (isSoldOut(product)) return { label: texts.store.soldOut, tooltip: texts.store.soldOut, enabled: false };
  if (balance && balance[currency] < price)
    return { label: texts.store.buy, tooltip: currency === "gems" ? texts.store.notEnoughGems : texts.store.notEnough, enabled: false };
  return { label: texts.store.buy, tooltip: null, enabled: canBuy };
}

export function categoryText(category: string): string {
  const names: Record<string, string> = texts.store.categories;
  return Object.prototype.hasOwnProperty.call(names, category) ? names[category]! : category;
}

export function orderStatusText(status: string): string {
  const names: Record<string, string> = texts.store.status;
  return Object.prototype.hasOwnProperty.call(names, status) ? names[status]! : status;
}

export interface PollCallbacks {
  /** Sends one balance request. */
  request: () => Promise<Balance>;
  onBalance: (balance: Balance) => void;
  onArrived: (gems: number) => void;
  onStopped: () => void;
}

/**
 * The balance poll after a top-up: one request every 4 s, at most 45, stopped early once the gems rise
 * above the baseline. The last answer still counts after the poll has stopped.
 */
export function startTopUpPoll(baseline: number, callbacks: PollCallbacks): () => void {
  let ticks = 0;
  let timer: ReturnType<typeof setInterval> | null = null;
  let arrived = false;
  let disposed = false;
  const stop = () => {
    if (timer === null) return;
    clearInterval(timer);
    timer = null;
    callbacks.onStopped();
  };
  timer = setInterval(() => {
    ticks += 1;
    callbacks.request().then(
      (balance) => {
        if (disposed) return;
        callbacks.onBalance(balance);
        if (!arrived && balance.gems > baseline) {
          arrived = true;
          stop();
          callbacks.onArrived(balance.gems - baseline);
        }
      },
      () => undefined,
    );
    if (ticks >= pollLimit) stop();
  }, pollInterval);
  return () => {
    disposed = true;
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
}
