import type { Product, ProductInput } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { nonEmptyLines, parseIntOrNull } from "../fields/numbers";

export interface ProductForm {
  slug: string;
  name: string;
  description: string;
  imageUrl: string;
  category: string;
  price: string;
  priceGems: string;
  cosmetic: boolean;
  duration: string;
  group: string;
  stock: string;
  limit: string;
  sort: string;
  commands: string;
  revoke: string;
  active: boolean;
}

const textOrEmpty = (value: number | null | undefined) => (value == null ? "" : String(value));

export function productForm(product: Product | null): ProductForm {
  if (!product) {
    return {
      slug: "", name: "", description: "", imageUrl: "", category: "other", price: "", priceGems: "", cosmetic: false,
      duration: "", group: "", stock: "", limit: "", sort: "0", commands: "", revoke: "", active: true,
    };
  }
  return {
    slug: product.slug,
    name: product.name,
    description: product.description,
    imageUrl: product.image_url ?? "",
    category: product.category,
    price: textOrEmpty(product.price),
    priceGems: textOrEmpty(product.price_gems),
    cosmetic: product.cosmetic,
    duration: textOrEmpty(product.duration_days),
    group: product.group_key ?? "",
    stock: textOrEmpty(product.stock),
    limit: textOrEmpty(product.per_user_limit),
    sort: textOrEmpty(product.sort),
    commands: (product.commands ?? []).join("\n"),
    revoke: (product.revoke_commands ?? []).join("\n"),
    active: product.active,
  };
}

/** The input to send, or the first rule it breaks as the text to show. */
export function buildProductInput(form: ProductForm, isNew: boolean): { input: ProductInput } | { error: string } {
  const input: ProductInput = {
    name: form.name.trim(),
    category: form.category,
    price: parseIntOrNull(form.price),
    price_gems: parseIntOrNull(form.priceGems),
    cosmetic: form.cosmetic,
    duration_days: parseIntOrNull(form.duration),
    group_key: form.group.trim() === "" ? null : form.group.trim(),
    stock: parseIntOrNull(form.stock),
    per_user_limit: parseIntOrNull(form.limit),
    sort: parseIntOrNull(form.sort) ?? 0,
    commands: nonEmptyLines(form.commands),
    revoke_commands: nonEmptyLines(form.revoke),
    active: form.active,
  };
  if (input.price === null && input.price_gems === null) return { error: texts.staff.shop.needPrice };
  if (input.price_gems !== null && !form.cosmetic) return { error: texts.staff.shop.gemsNeedCosmetic };
  if (input.duration_days !== null && input.revoke_commands!.length === 0) return { error: texts.staff.shop.needRevoke };
  if (isNew) input.slug = form.slug.trim();
  if (form.description.trim() !== "") input.description = form.description.trim();
  if (form.imageUrl.trim() !== "") input.image_url = form.imageUrl.trim();
  return { input };
}
