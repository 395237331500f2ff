/*
 * Turns the staff catalogue inputs into JSON bodies through their record descriptions and sends
 * them as authenticated requests. Saving a product chooses between creation and change by the
 * presence of a slug, whereas a coin pack has one route for both because its identifier travels in
 * the body.
 */
#include "api/staff/catalog.hpp"

#include "api/client/body.hpp"
#include "api/client/path_text.hpp"
#include "api/client/request.hpp"

namespace qm::api {

json::Value product_input_body(const ProductInput& input) { return record_body(input); }

json::Value coin_pack_input_body(const CoinPackInput& input) { return record_body(input); }

// staff_save_product does not call this, so a caller who wants an altered slug refused has to ask
// beforehand.
bool product_slug_fits_path(std::string_view slug) {
  return !slug.empty() && sanitize_product_slug(slug) == slug;
}

ApiResult<std::vector<Product>> staff_products(ApiClient& client) {
  return request_authed<std::vector<Product>>(client, Method::get, "/admin/products", std::nullopt);
}

ApiResult<Product> staff_save_product(ApiClient& client, const std::optional<std::string>& slug,
                                      const ProductInput& input) {
  if (!slug) return request_authed<Product>(client, Method::post, "/admin/products", product_input_body(input));
  // Clearing the slug in a copy makes omit_when_empty drop the key, while the caller's input stays
  // untouched.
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
