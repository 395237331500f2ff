#include "api/staff/catalog.hpp"

#include "api/client/body.hpp"
#include "api/client/path_text.hpp"
#include "api/client/request.hpp"

namespace qm::api {

json::Value product_input_body(const ProductInput& input) {
  json::Object body;
  if (!input.slug.empty()) body.insert("slug", input.slug);
  body.insert("name", input.name);
  insert_present(body, "description", input.description);
  insert_present(body, "image_url", input.image_url);
  insert_present(body, "category", input.category);
  body.insert("price", or_null(input.price));
  body.insert("price_gems", or_null(input.price_gems));
  insert_present(body, "cosmetic", input.cosmetic);
  body.insert("duration_days", or_null(input.duration_days));
  body.insert("group_key", or_null(input.group_key));
  body.insert("stock", or_null(input.stock));
  body.insert("per_user_limit", or_null(input.per_user_limit));
  insert_present(body, "sort", input.sort);
  body.insert("commands", text_list(input.commands));
  body.insert("revoke_commands", text_list(input.revoke_commands));
  insert_present(body, "active", input.active);
  return json::Value(std::move(body));
}

json::Value coin_pack_input_body(const CoinPackInput& input) {
  json::Object body;
  body.insert("tebex_package_id", input.tebex_package_id);
  body.insert("name", input.name);
  body.insert("coins", input.coins);
  insert_present(body, "price_label", input.price_label);
  insert_present(body, "active", input.active);
  return json::Value(std::move(body));
}

ApiResult<std::vector<Product>> staff_products(ApiClient& client) {
  return request_authed<std::vector<Product>>(client, Method::get, "/admin/products", std::nullopt);
}

ApiResult<Product> staff_save_product(ApiClient& client, const std::optional<std::string>& slug,
                                      const ProductInput& input) {
  if (!slug) return request_authed<Product>(client, Method::post, "/admin/products", product_input_body(input));
  ProductInput change = input;
  change.slug.clear();
  return request_authed<Product>(client, Method::put, "/admin/products/" + sanitize_product_slug(*slug),
                                 product_input_body(change));
}

ApiResult<std::vector<CoinPack>> staff_coin_packs(ApiClient& client) {
  return request_authed<std::vector<CoinPack>>(client, Method::get, "/admin/coin-packs", std::nullopt);
}

ApiResult<CoinPack> staff_save_coin_pack(ApiClient& client, const CoinPackInput& input) {
  return request_authed<CoinPack>(client, Method::put, "/admin/coin-packs", coin_pack_input_body(input));
}

}  // namespace qm::api
