#pragma once
// Staff requests on the shop catalogue: products and coin packs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "api/shop/shop.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// A product as staff save it; each field means what the Product field of that name means.
struct ProductInput {
  std::string slug;  // sent only when not empty, and never in a change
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

// A coin pack as staff save it; the pack is named by its package identifier.
struct CoinPackInput {
  std::string tebex_package_id;
  std::string name;
  std::int64_t coins = 0;
  std::optional<std::string> price_label;
  std::optional<bool> active;
};

// The request bodies: absent optional keys are left out, the nullable ones sent as null.
json::Value product_input_body(const ProductInput& input);
json::Value coin_pack_input_body(const CoinPackInput& input);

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
