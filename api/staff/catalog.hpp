#pragma once
// Staff requests on the shop catalogue: products and coin packs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "api/shop/shop.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// A product as staff save it; each field means what the Product field of that name means. The
// description is both the argument's reading and the body: optional fields are either left out
// or sent as null when none, the lists always sent.
struct ProductInput {
  std::string slug;  // left out when empty, and never sent in a change
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
  std::optional<std::string> category;
  std::optional<std::int64_t> price;
  std::optional<std::int64_t> price_gems;
  std::optional<bool> cosmetic;
  std::optional<std::int32_t> duration_days;
  std::optional<std::string> group_key;
  std::optional<std::int64_t> stock;
  std::optional<std::int32_t> per_user_limit;
  std::optional<std::int32_t> sort;
  std::vector<std::string> commands;
  std::vector<std::string> revoke_commands;
  std::optional<bool> active;
};
constexpr auto describe(json::Tag<ProductInput>) {
  using P = ProductInput;
  return json::record<P>(
      "ProductInput", json::defaulted("slug", &P::slug).omit_when_empty(), json::required("name", &P::name),
      json::optional("description", &P::description).omit_when_none(),
      json::optional("image_url", &P::image_url).omit_when_none(),
      json::optional("category", &P::category).omit_when_none(), json::optional("price", &P::price),
      json::optional("price_gems", &P::price_gems), json::optional("cosmetic", &P::cosmetic).omit_when_none(),
      json::optional("duration_days", &P::duration_days), json::optional("group_key", &P::group_key),
      json::optional("stock", &P::stock), json::optional("per_user_limit", &P::per_user_limit),
      json::optional("sort", &P::sort).omit_when_none(), json::required("commands", &P::commands),
      json::defaulted("revoke_commands", &P::revoke_commands), json::optional("active", &P::active).omit_when_none());
}

// A coin pack as staff save it; the pack is named by its package identifier.
struct CoinPackInput {
  std::string tebex_package_id;
  std::string name;
  std::int64_t coins = 0;
  std::optional<std::string> price_label;
  std::optional<bool> active;
};
constexpr auto describe(json::Tag<CoinPackInput>) {
  using C = CoinPackInput;
  return json::record<C>("CoinPackInput", json::required("tebex_package_id", &C::tebex_package_id),
                         json::required("name", &C::name), json::required("coins", &C::coins),
                         json::optional("price_label", &C::price_label).omit_when_none(),
                         json::optional("active", &C::active).omit_when_none());
}

json::Value product_input_body(const ProductInput& input);
json::Value coin_pack_input_body(const CoinPackInput& input);

// Whether the slug goes into a product's path as it is: sanitize_product_slug would change no
// character and leave something, since a changed slug addresses another product, an empty one the
// collection.
bool product_slug_fits_path(std::string_view slug);

// GET "/admin/products".
ApiResult<std::vector<Product>> staff_products(ApiClient& client);
// No slug: POST "/admin/products" (a new product). A slug, even empty: PUT "/admin/products/{slug}"
// with the slug reduced by sanitize_product_slug and the body without "slug".
ApiResult<Product> staff_save_product(ApiClient& client, const std::optional<std::string>& slug,
                                      const ProductInput& input);
// GET "/admin/coin-packs".
ApiResult<std::vector<CoinPack>> staff_coin_packs(ApiClient& client);
// PUT "/admin/coin-packs": creates or changes the pack.
ApiResult<CoinPack> staff_save_coin_pack(ApiClient& client, const CoinPackInput& input);

}  // namespace qm::api
