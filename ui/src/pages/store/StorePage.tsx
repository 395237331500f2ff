import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Balance, Currency, Entitlement, Order, Product } from "../../api/types";
import { formatText, texts } from "../../i18n/texts";
import { accountStore, refreshAccount } from "../../stores/account";
import { useStore } from "../../stores/store";
import { amountText } from "../../theme/Amount";
import { NoteNotice, type Note } from "../../theme/Notice";
import { useSingleFlight } from "../../theme/singleFlight";
import { panelTitleStyle } from "../../theme/styles";
import { BalanceChip, DailyBonusPanel, GemTopUpPanel, OrderList, ProductCard, PurchasesPanel } from "./parts";
import { categoryText, isOwned, priceOf, runningEntitlements, shownCategories, visibleProducts } from "./store";

export function StorePage() {
  const signedIn = useStore(accountStore).status === "signedIn";
  const [products, setProducts] = useState<Product[] | null>(null);
  const [balance, setBalance] = useState<Balance | null>(null);
  const [orders, setOrders] = useState<Order[]>([]);
  const [entitlements, setEntitlements] = useState<Entitlement[]>([]);
  const [category, setCategory] = useState("all");
  const [note, setNote] = useState<Note | null>(null);

  const loadAccountData = () => {
    commandApi.shopBalance().then(setBalance, () => setBalance(null));
    commandApi.shopOrders().then(setOrders, () => setOrders([]));
    commandApi.shopEntitlements().then(setEntitlements, () => setEntitlements([]));
  };

  useEffect(() => {
    refreshAccount();
    commandApi.shopProducts().then(setProducts, (failure) => setNote({ ok: false, text: describeError(failure) }));
  }, []);
  useEffect(() => {
    if (signedIn) loadAccountData();
  }, [signedIn]);

  const [buying, runBuy] = useSingleFlight();
  const buy = (product: Product, currency: Currency) =>
    runBuy(() => {
      const price = priceOf(product, currency);
      if (price === null) return;
      if (!globalThis.confirm(formatText(texts.store.confirmBuy, { name: product.name, price: amountText(price, currency) }))) return;
      setNote(null);
      return order(product, currency);
    });
  const order = async (product: Product, currency: Currency) => {
    try {
      await commandApi.shopBuy(product.slug, currency);
    } catch (failure) {
      setNote({ ok: false, text: describeError(failure) });
      return;
    }
    setNote({ ok: true, text: formatText(texts.store.bought, { name: product.name }) });
    loadAccountData();
    commandApi.shopProducts().then(setProducts, () => undefined);
  };

  const running = runningEntitlements(entitlements);
  const categories = products ? shownCategories(products) : [];
  const pill = (value: string, label: string) => (
    <button
      key={value}
      type="button"
      role="tab"
      aria-selected={category === value}
      class={`store-pill${category === value ? " chosen" : ""}`}
      onClick={() => setCategory(value)}
    >
      {label}
    </button>
  );

  return (
    <div class="store-page">
      <div class="store-head">
        <h1 class="page-heading">{texts.store.title}</h1>
        {signedIn && (
          <div class="row-gap">
            <BalanceChip currency="coins" value={balance?.coins ?? null} hint={texts.store.coinsHint} />
            <BalanceChip currency="gems" value={balance?.gems ?? null} hint={texts.store.gemsHint} />
          </div>
        )}
      </div>
      {!signedIn && <p class="panel-14 text-sm text-muted">{texts.store.signIn}</p>}
      {signedIn && (balance?.daily || running.length > 0) && (
        <div class="store-perks">
          {balance?.daily && <DailyBonusPanel balance={balance} onBalance={setBalance} />}
          {running.length > 0 && <PurchasesPanel entitlements={running} />}
        </div>
      )}
      {note && <NoteNotice note={note} />}
      {categories.length > 1 && (
        <div role="tablist" aria-label={texts.store.title} class="row-gap wrap">
          {pill("all", texts.store.all)}
          {categories.map((value) => pill(value, categoryText(value)))}
        </div>
      )}
      {products?.length === 0 && <p class="text-sm text-muted">{texts.store.empty}</p>}
      {products && (
        <div class="product-grid">
          {visibleProducts(products, category).map((product) => (
            <ProductCard
              key={product.id}
              product={product}
              balance={balance}
              canBuy={signedIn}
              buying={buying}
              owned={isOwned(product, running)}
              onBuy={buy}
            />
          ))}
        </div>
      )}
      {signedIn && <GemTopUpPanel gems={balance?.gems ?? null} onBalance={setBalance} />}
      {signedIn && (
        <section class="panel store-orders">
          <h2 class={panelTitleStyle}>{texts.store.orders}</h2>
          <OrderList orders={orders} />
        </section>
      )}
    </div>
  );
}
