import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { CoinPack, CoinPackInput, Currency, Product } from "../../../api/types";
import { formatText, texts } from "../../../i18n/texts";
import { withReauth } from "../../../stores/reauth";
import { Amount } from "../../../theme/Amount";
import { formatNumber } from "../../../theme/format";
import { Notice, NoteNotice, type Note } from "../../../theme/Notice";
import { fieldLabelStyle, inputStyle, panelStyle, panelTitleStyle, primaryButtonStyle, textareaStyle } from "../../../theme/styles";
import { categoryText } from "../../store/store";
import { useSingleFlight } from "../../../theme/singleFlight";
import { grantRequest, type GrantForm, type GrantTarget } from "./grant";
import { IntegerInput } from "../fields/IntegerInput";
import { exceedsSafeInteger, parseIntOrNull } from "../fields/numbers";
import { StaffProductEditor } from "./StaffProductEditor";

const positive = "[1-9][0-9]*";

function ProductRow(props: { product: Product; onEdit: () => void }) {
  const { product } = props;
  return (
    <li class="staff-item-row">
      <div class="staff-grow staff-min-0">
        <div class="semibold ellipsis">{product.name}</div>
        <div class="staff-inline text-xs text-muted">
          {product.slug} · {categoryText(product.category)}
          {product.price !== null && <Amount value={product.price} currency="coins" size={12} />}
          {product.price_gems !== null && <Amount value={product.price_gems} currency="gems" size={12} />}
          {product.duration_days !== null && ` · ${formatText(texts.store.days, { n: String(product.duration_days) })}`}
          {!product.active && ` · ${texts.staff.shop.inactive}`}
        </div>
      </div>
      <button type="button" class="qm-button qm-button-secondary staff-h-32 text-sm" onClick={props.onEdit}>
        {texts.staff.shop.edit}
      </button>
    </li>
  );
}

const emptyGrant: GrantForm = { target: "everyone", ids: "", amount: "", reason: "", currency: "coins" };

export function StaffGrantPanel() {
  const [form, setForm] = useState<GrantForm>(emptyGrant);
  const [result, setResult] = useState<Note | null>(null);
  const [busy, run] = useSingleFlight();
  const set = <K extends keyof GrantForm>(key: K, value: GrantForm[K]) => setForm((current) => ({ ...current, [key]: value }));

  const submit = (event: Event) => {
    event.preventDefault();
    void run(async () => {
      const request = grantRequest(form);
      if (!request || !window.confirm(request.question)) return;
      setResult(null);
      try {
        const answer = await withReauth(() => commandApi.staffGrant(request.input));
        setResult({ ok: true, text: formatText(texts.staff.shop.grant.done, { n: formatNumber(answer.accounts) }) });
        setForm((current) => ({ ...current, amount: "", reason: "" }));
      } catch (failure) {
        setResult({ ok: false, text: describeError(failure) });
      }
    });
  };

  const targets: GrantTarget[] = ["everyone", "moderators", "admins", "users"];
  return (
    <section class={`${panelStyle} staff-column`}>
      <h3 class={panelTitleStyle}>{texts.staff.shop.grant.title}</h3>
      <p class="text-sm text-muted">{texts.staff.shop.grant.hint}</p>
      <form class="staff-column" onSubmit={submit}>
        <div class="staff-row staff-wrap staff-end">
          <label class={fieldLabelStyle}>
            {texts.staff.shop.grant.to}
            <select class={`${inputStyle} staff-w-12`} value={form.target} onChange={(e) => set("target", e.currentTarget.value as GrantTarget)}>
              {targets.map((target) => (
                <option key={target} value={target}>
                  {texts.staff.shop.grant[target]}
                </option>
              ))}
            </select>
          </label>
          <label class={fieldLabelStyle}>
            {texts.staff.users.currency}
            <select class={inputStyle} value={form.currency} onChange={(e) => set("currency", e.currentTarget.value as Currency)}>
              <option value="coins">{texts.store.coins}</option>
              <option value="gems">{texts.store.gems}</option>
            </select>
          </label>
          <label class={fieldLabelStyle}>
            {texts.staff.shop.grant.amount}
            <IntegerInput class={`${inputStyle} staff-w-9`} required pattern={positive} value={form.amount} onValue={(v) => set("amount", v)} />
          </label>
          <label class={`${fieldLabelStyle} staff-grow staff-min-220`}>
            {texts.staff.shop.grant.note}
            <input class={inputStyle} required maxLength={200} value={form.reason} onInput={(e) => set("reason", e.currentTarget.value)} />
          </label>
          <button type="submit" class={primaryButtonStyle} disabled={busy}>
            {texts.staff.shop.grant.submit}
          </button>
        </div>
        {form.target === "users" && (
          <label class={fieldLabelStyle}>
            {texts.staff.shop.grant.userIds}
            <textarea class={`${textareaStyle} staff-mono`} rows={3} required value={form.ids} onInput={(e) => set("ids", e.currentTarget.value)} />
          </label>
        )}
      </form>
      {result && <NoteNotice note={result} />}
    </section>
  );
}

const emptyPack: CoinPackInput = { tebex_package_id: "", name: "", coins: 0, price_label: "", active: true };

/** The gems field holds a number; a number beyond exact integers keeps its text so the form can refuse it. */
function gemsText(coins: number, typed: string): string {
  if (exceedsSafeInteger(typed)) return typed;
  return coins === 0 ? "" : String(coins);
}

export function StaffCoinPackPanel() {
  const [packs, setPacks] = useState<CoinPack[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [form, setForm] = useState<CoinPackInput>(emptyPack);
  const [typedGems, setTypedGems] = useState("");
  const set = <K extends keyof CoinPackInput>(key: K, value: CoinPackInput[K]) => setForm((current) => ({ ...current, [key]: value }));

  const load = () => commandApi.staffCoinPacks().then(setPacks, (failure) => setError(describeError(failure)));
  useEffect(() => void load(), []);

  const edit = (pack: CoinPack) => {
    const { tebex_package_id, name, coins, price_label, active } = pack;
    setForm({ tebex_package_id, name, coins, price_label, active });
    setTypedGems(String(coins));
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    setError(null);
    try {
      await commandApi.staffSaveCoinPack({ ...form, tebex_package_id: form.tebex_package_id.trim(), name: form.name.trim() });
      setForm(emptyPack);
      setTypedGems("");
      await load();
    } catch (failure) {
      setError(describeError(failure));
    }
  };

  return (
    <section class={`${panelStyle} staff-column`}>
      <h3 class={panelTitleStyle}>{texts.staff.shop.packs}</h3>
      {packs?.length === 0 && <p class="text-sm text-muted">{texts.staff.shop.noPacks}</p>}
      {packs && packs.length > 0 && (
        <ul class="staff-column-8">
          {packs.map((pack) => (
            <li key={pack.id} class="staff-item-row text-sm">
              <span class="staff-grow">
                <strong>{pack.name}</strong>
                <span class="text-xs text-muted">
                  {" · "}
                  {formatNumber(pack.coins)} · {pack.price_label} · Tebex {pack.tebex_package_id}
                  {!pack.active && ` · ${texts.staff.shop.inactive}`}
                </span>
              </span>
              <button type="button" class="qm-button qm-button-secondary staff-h-32 text-sm" onClick={() => edit(pack)}>
                {texts.staff.shop.edit}
              </button>
            </li>
          ))}
        </ul>
      )}
      <form class="staff-row staff-wrap staff-end" onSubmit={submit}>
        <label class={fieldLabelStyle}>
          {texts.staff.shop.packId}
          <input class={`${inputStyle} staff-w-9`} required value={form.tebex_package_id} onInput={(e) => set("tebex_package_id", e.currentTarget.value)} />
        </label>
        <label class={fieldLabelStyle}>
          {texts.staff.shop.name}
          <input class={`${inputStyle} staff-w-10`} required value={form.name} onInput={(e) => set("name", e.currentTarget.value)} />
        </label>
        <label class={fieldLabelStyle}>
          {texts.staff.shop.coins}
          <IntegerInput
            class={`${inputStyle} staff-w-7`}
            required
            pattern={positive}
            value={gemsText(form.coins, typedGems)}
            onValue={(typed) => {
              setTypedGems(typed);
              set("coins", parseIntOrNull(typed) ?? 0);
            }}
          />
        </label>
        <label class={fieldLabelStyle}>
          {texts.staff.shop.priceLabel}
          <input class={`${inputStyle} staff-w-10`} value={form.price_label} onInput={(e) => set("price_label", e.currentTarget.value)} />
        </label>
        <label class="staff-check staff-h-40 text-sm semibold">
          <input type="checkbox" checked={form.active} onChange={(e) => set("active", e.currentTarget.checked)} />
          {texts.staff.shop.active}
        </label>
        <button type="submit" class={primaryButtonStyle}>
          {texts.staff.shop.save}
        </button>
      </form>
      {error && <Notice text={error} />}
    </section>
  );
}

export function StaffShopPage() {
  const [products, setProducts] = useState<Product[] | null>(null);
  const [editing, setEditing] = useState<Product | "new" | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);

  const load = () => commandApi.staffProducts().then(setProducts, (failure) => setLoadError(describeError(failure)));
  useEffect(() => void load(), []);

  return (
    <div class="staff-column-16">
      <div class="staff-row staff-wrap staff-top staff-gap-20">
        <div class="staff-column staff-w-28">
          <button type="button" class={`${primaryButtonStyle} self-start`} onClick={() => setEditing("new")}>
            {texts.staff.shop.newProduct}
          </button>
          {loadError && <Notice text={loadError} />}
          {products?.length === 0 && <p class="text-sm text-muted">{texts.staff.shop.empty}</p>}
          {products && products.length > 0 && (
            <ul class="staff-column-8">
              {products.map((product) => (
                <ProductRow key={product.slug} product={product} onEdit={() => setEditing(product)} />
              ))}
            </ul>
          )}
        </div>
        {editing && (
          <StaffProductEditor
            key={editing === "new" ? "\u0000new" : editing.slug}
            product={editing === "new" ? null : editing}
            onDone={() => {
              setEditing(null);
              void load();
            }}
            onCancel={() => setEditing(null)}
          />
        )}
      </div>
      <StaffGrantPanel />
      <StaffCoinPackPanel />
    </div>
  );
}
