/*
 * Builds the shop's paths and bodies and sends them. The catalogue calls go through request_json
 * without a token; the wallet, purchase and top-up calls go through request_authed. The page size,
 * ledger path and purchase body come from separate functions that need no client, so their results
 * can be checked without sending a request.
 */
#include "api/shop/requests.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "api/client/request.hpp"

namespace qm::api {

namespace {

constexpr std::string_view ledger_base = "/profiles/me/ledger";

// The match is exact and case-sensitive: "Coins" is not known.
bool is_known_currency(std::string_view currency) { return currency == "coins" || currency == "gems"; }

}  // namespace

// The explicit template argument gives the literal 1 and the cap one common type, which clamp
// requires.
std::uint32_t ledger_page_size(std::uint32_t limit) { return std::clamp<std::uint32_t>(limit, 1, ledger_page_cap); }

// With before 42 and limit 500 the result is "/profiles/me/ledger?before=42&limit=100". A before
// of 0 or below is still sent, because only a missing value drops the key.
std::string ledger_path(std::optional<std::int64_t> before, std::uint32_t limit) {
  const auto size = ledger_page_size(limit);
  if (!before) return fmt::format("{}?limit={}", ledger_base, size);
  return fmt::format("{}?before={}&limit={}", ledger_base, *before, size);
}

json::Value purchase_body(std::string_view product, const std::optional<std::string>& currency) {
  json::Object body;
  body.insert("product", std::string(product));
  // An unknown currency does not fail the call: the order is still sent, only without naming a
  // currency. A caller that must not buy in another currency has to check the name beforehand.
  if (currency && is_known_currency(*currency)) body.insert("currency", *currency);
  return json::Value(std::move(body));
}

ApiResult<std::vector<Product>> shop_products(ApiClient& client) {
  return request_json<std::vector<Product>>(client, Method::get, "/shop/products", std::nullopt, std::nullopt);
}

ApiResult<std::vector<CoinPack>> shop_coin_packs(ApiClient& client) {
  return request_json<std::vector<CoinPack>>(client, Method::get, "/shop/coin-packs", std::nullopt, std::nullopt);
}

ApiResult<Balance> shop_balance(ApiClient& client) {
  return request_authed<Balance>(client, Method::get, "/profiles/me/balance", std::nullopt);
}

// Uses POST because claiming changes the balance, unlike the plain read in shop_balance.
ApiResult<Balance> shop_claim_daily(ApiClient& client) {
  return request_authed<Balance>(client, Method::post, "/profiles/me/daily", std::nullopt);
}

ApiResult<std::vector<Entitlement>> shop_entitlements(ApiClient& client) {
  return request_authed<std::vector<Entitlement>>(client, Method::get, "/profiles/me/entitlements", std::nullopt);
}

ApiResult<std::vector<Order>> shop_orders(ApiClient& client) {
  return request_authed<std::vector<Order>>(client, Method::get, "/profiles/me/orders", std::nullopt);
}

ApiResult<std::vector<LedgerEntry>> shop_ledger(ApiClient& client, std::optional<std::int64_t> before,
                                                std::uint32_t limit) {
  // The caller's limit is clamped inside ledger_path, so a caller may receive fewer entries than
  // it asked for.
  return request_authed<std::vector<LedgerEntry>>(client, Method::get, ledger_path(before, limit), std::nullopt);
}

ApiResult<Order> shop_buy(ApiClient& client, std::string_view product, const std::optional<std::string>& currency) {
  return request_authed<Order>(client, Method::post, "/shop/orders", purchase_body(product, currency));
}

ApiResult<Checkout> shop_topup(ApiClient& client, const json::Uuid& pack_id) {
  json::Object body;
  // The Uuid is sent in its text form, as a JSON string.
  body.insert("pack_id", pack_id.to_string());
  return request_authed<Checkout>(client, Method::post, "/shop/topup", json::Value(std::move(body)));
}

}  // namespace qm::api
