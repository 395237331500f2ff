#pragma once
// The shop's requests: the public catalogue, the signed-in wallet, a purchase and a top-up.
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

// The most ledger entries one page asks for.
inline constexpr std::uint32_t ledger_page_cap = 100;

// 0 asks for 1; anything above the cap asks for the cap.
std::uint32_t ledger_page_size(std::uint32_t limit);
// "/profiles/me/ledger?before={before}&limit={size}", or "?limit={size}" without a paging key.
std::string ledger_path(std::optional<std::int64_t> before, std::uint32_t limit);
// {"currency", "product"}: a currency other than exactly "coins" or "gems" is left out.
json::Value purchase_body(std::string_view product, const std::optional<std::string>& currency);

// Public: sent without a token, also while signed in.
ApiResult<std::vector<Product>> shop_products(ApiClient& client);
ApiResult<std::vector<CoinPack>> shop_coin_packs(ApiClient& client);

// Signed in, with one refresh and repeat on a refused token.
ApiResult<Balance> shop_balance(ApiClient& client);
// POST without a body; the answer is the balance after the claim.
ApiResult<Balance> shop_claim_daily(ApiClient& client);
ApiResult<std::vector<Entitlement>> shop_entitlements(ApiClient& client);
ApiResult<std::vector<Order>> shop_orders(ApiClient& client);
// `before` is passed on unchanged; `limit` goes through ledger_page_size.
ApiResult<std::vector<LedgerEntry>> shop_ledger(ApiClient& client, std::optional<std::int64_t> before,
                                                std::uint32_t limit);
// The product's slug is sent as given.
ApiResult<Order> shop_buy(ApiClient& client, std::string_view product, const std::optional<std::string>& currency);
// POST "/shop/topup" with {"pack_id"}; the answer names the payment page, which nothing here opens.
ApiResult<Checkout> shop_topup(ApiClient& client, const json::Uuid& pack_id);

}  // namespace qm::api
