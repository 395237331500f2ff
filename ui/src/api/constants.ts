export const commentMaxLength = 1000;

export const productCategories = ["ranks", "cosmetics", "items", "kits", "perks", "other"] as const;
export type ProductCategory = (typeof productCategories)[number];
