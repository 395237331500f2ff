#pragma once
// Staff wallet administration: a user's balance card, balance adjustments, refunds, revoked
// entitlements and grants to many accounts.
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

struct UserBalance {
  std::int64_t balance = 0;
  std::int64_t coins = 0;
  std::int64_t gems = 0;
  std::vector<LedgerEntry> ledger;
  std::vector<Order> orders;
  std::vector<Entitlement> entitlements;
};
constexpr auto describe(json::Tag<UserBalance>) {
  return json::record<UserBalance>(
      "UserBalance", json::required("balance", &UserBalance::balance), json::defaulted("coins", &UserBalance::coins),
      json::defaulted("gems", &UserBalance::gems), json::defaulted("ledger", &UserBalance::ledger),
      json::defaulted("orders", &UserBalance::orders), json::defaulted("entitlements", &UserBalance::entitlements));
}

struct AdjustResult {
  std::int64_t balance = 0;
  std::string currency;
};
constexpr auto describe(json::Tag<AdjustResult>) {
  return json::record<AdjustResult>("AdjustResult", json::required("balance", &AdjustResult::balance),
                                    json::defaulted("currency", &AdjustResult::currency, default_currency));
}

struct GrantResult {
  std::int64_t accounts = 0;
};
constexpr auto describe(json::Tag<GrantResult>) {
  return json::record<GrantResult>("GrantResult", json::required("accounts", &GrantResult::accounts));
}

// What staff_grant sends: to a group the server names (`to`), or to the listed users. The
// description is both the argument's reading and the body: every field unchanged, no default.
struct GrantInput {
  std::string to;
  std::vector<json::Uuid> user_ids;
  std::int64_t amount = 0;
  std::string note;
  std::optional<std::string> currency;
};
constexpr auto describe(json::Tag<GrantInput>) {
  return json::record<GrantInput>(
      "GrantInput", json::required("to", &GrantInput::to),
      json::defaulted("user_ids", &GrantInput::user_ids).omit_when_empty(),
      json::required("amount", &GrantInput::amount), json::required("note", &GrantInput::note),
      json::optional("currency", &GrantInput::currency).omit_when_none());
}

// GET "/admin/users/{id}/balance".
ApiResult<UserBalance> staff_user_balance(ApiClient& client, const json::Uuid& id);
// POST "/admin/users/{id}/balance" with {"amount", "currency" (or "coins"), "note" (trimmed)}.
ApiResult<AdjustResult> staff_adjust_balance(ApiClient& client, const json::Uuid& id, std::int64_t amount,
                                             std::string_view note, const std::optional<std::string>& currency);
// POST "/admin/orders/{order_id}/refund" with {"note"} when a note is given, else {}.
ApiResult<Balance> staff_refund(ApiClient& client, const json::Uuid& order_id,
                                const std::optional<std::string>& note);
// POST "/admin/entitlements/{id}/revoke" with {"note"} when a note is given, else {}.
ApiResult<void> staff_revoke_entitlement(ApiClient& client, const json::Uuid& id,
                                         const std::optional<std::string>& note);
// POST "/admin/grants".
ApiResult<GrantResult> staff_grant(ApiClient& client, const GrantInput& input);

json::Value grant_body(const GrantInput& input);

}  // namespace qm::api
