import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { productCategories } from "../../../api/constants";
import { describeError } from "../../../api/errors";
import type { Product } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { CurrencyIcon } from "../../../theme/Amount";
import { Notice } from "../../../theme/Notice";
import { fieldLabelStyle, inputStyle, panelStyle, primaryButtonStyle, secondaryButtonStyle, textareaStyle } from "../../../theme/styles";
import { categoryText } from "../../store/store";
import { ImageField } from "../fields/ImageField";
import { IntegerInput } from "../fields/IntegerInput";
import { parseIntOrNull } from "../fields/numbers";
import { groupKeyPattern, slugPattern } from "../fields/patterns";
import { buildProductInput, productForm, type ProductForm } from "./productInput";

const positive = "[1-9][0-9]*";

export function StaffProductEditor(props: { product: Product | null; onDone: () => void; onCancel: () => void }) {
  const isNew = props.product === null;
  const [form, setForm] = useState<ProductForm>(() => productForm(props.product));
  const [error, setError] = useState<string | null>(null);
  const set = <K extends keyof ProductForm>(key: K) => (value: ProductForm[K]) => setForm((current) => ({ ...current, [key]: value }));
  const text = (key: keyof ProductForm) => (e: { currentTarget: { value: string } }) => set(key)(e.currentTarget.value as never);
  const number = (key: keyof ProductForm, label: ComponentChildren, pattern: string) => (
    <label class={fieldLabelStyle}>
      <span class="staff-inline">{label}</span>
      <IntegerInput class={inputStyle} pattern={pattern} value={form[key] as string} onValue={set(key) as (v: string) => void} />
    </label>
  );

  const submit = async (event: Event) => {
    event.preventDefault();
    const built = buildProductInput(form, isNew);
    if ("error" in built) {
      setError(built.error);
      return;
    }
    setError(null);
    try {
      await commandApi.staffSaveProduct(props.product?.slug ?? null, built.input);
      props.onDone();
    } catch (failure) {
      setError(describeError(failure));
    }
  };

  return (
    <form class={`${panelStyle} staff-column staff-editor`} onSubmit={submit}>
      <div class="staff-grid">
        {isNew && (
          <label class={fieldLabelStyle}>
            {texts.staff.shop.slug}
            <input class={inputStyle} required pattern={slugPattern} value={form.slug} onInput={text("slug")} />
          </label>
        )}
        <label class={fieldLabelStyle}>
          {texts.staff.shop.name}
          <input class={inputStyle} required value={form.name} onInput={text("name")} />
        </label>
        <label class={fieldLabelStyle}>
          {texts.staff.shop.category}
          <select class={inputStyle} value={form.category} onChange={text("category")}>
            {productCategories.map((category) => (
              <option key={category} value={category}>
                {categoryText(category)}
              </option>
            ))}
          </select>
        </label>
        {number("sort", texts.staff.shop.sort, "-?[0-9]*")}
      </div>
      <label class={fieldLabelStyle}>
        {texts.staff.shop.description}
        <textarea class={textareaStyle} rows={3} value={form.description} onInput={text("description")} />
      </label>
      <ImageField label={texts.staff.shop.imageUrl} value={form.imageUrl} onChange={set("imageUrl")} />
      <div class="staff-grid">
        {number("price", <><CurrencyIcon currency="coins" /> {texts.staff.shop.price}</>, positive)}
        {number("priceGems", <><CurrencyIcon currency="gems" /> {texts.staff.shop.priceGems}</>, positive)}
      </div>
      <label class="staff-check text-sm semibold">
        <input type="checkbox" checked={form.cosmetic} onChange={(e) => set("cosmetic")(e.currentTarget.checked)} />
        {texts.staff.shop.cosmetic}
      </label>
      <div class="staff-grid">
        {number("duration", texts.staff.shop.duration, positive)}
        <label class={fieldLabelStyle}>
          {texts.staff.shop.groupKey}
          <input class={inputStyle} pattern={groupKeyPattern} value={form.group} onInput={text("group")} />
        </label>
        {number("stock", texts.staff.shop.stock, "[0-9]*")}
        {number("limit", texts.staff.shop.perUserLimit, positive)}
      </div>
      <label class={fieldLabelStyle}>
        {texts.staff.shop.commands}
        <textarea class={`${textareaStyle} staff-mono`} rows={3} required value={form.commands} onInput={text("commands")} />
      </label>
      <label class={fieldLabelStyle}>
        {texts.staff.shop.revokeCommands}
        <textarea
          class={`${textareaStyle} staff-mono`}
          rows={2}
          required={parseIntOrNull(form.duration) !== null}
          value={form.revoke}
          onInput={text("revoke")}
        />
      </label>
      <label class="staff-check text-sm semibold">
        <input type="checkbox" checked={form.active} onChange={(e) => set("active")(e.currentTarget.checked)} />
        {texts.staff.shop.active}
      </label>
      {error && <Notice text={error} />}
      <div class="staff-row">
        <button type="submit" class={primaryButtonStyle}>
          {texts.staff.shop.save}
        </button>
        <button type="button" class={secondaryButtonStyle} onClick={props.onCancel}>
          {texts.staff.shop.cancel}
        </button>
      </div>
    </form>
  );
}
