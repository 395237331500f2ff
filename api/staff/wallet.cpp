/*
 * Sends the staff requests on balances, refunds, entitlements and grants. Refunds and revocations
 * share a body with an optional note, an adjustment fills its object by hand, and a grant is
 * written through its record description.
 */
#include "api/staff/wallet.hpp"

#include <fmt/format.h>

#include "api/client/body.hpp"
#include "api/client/request.hpp"
#include "core/text/utf8.hpp"

namespace qm::api {

namespace {

// Without a note this is still an empty object, not an absent body.
json::Value note_body(const std::optional<std::string>& note) {
  json::Object body;
  insert_present(body, "note", note);
  return json::Value(std::move(body));
}

}  // namespace

ApiResult<UserBalance> staff_user_balance(ApiClient& client, const json::Uuid& id) {
  return request_authed<UserBalance>(client, Method::get, fmt::format("/admin/users/{}/balance", id.to_string()),
                                     std::nullopt);
}

ApiResult<AdjustResult> staff_adjust_balance(ApiClient& client, const json::Uuid& id, std::int64_t amount,
                                             std::string_view note, const std::optional<std::string>& currency) {
  json::Object body;
  // The amount is signed and unchecked here, so a negative number is sent as written.
  body.insert("amount", amount);
  // A missing currency is spelled out as the default, so the key is always sent. An empty string
  // counts as given and replaces the default.
  body.insert("currency", currency.value_or(default_currency()));
  body.insert("note", std::string(text::trim_whitespace(note)));
  return request_authed<AdjustResult>(client, Method::post,
                                      fmt::format("/admin/users/{}/balance", id.to_string()),
                                      json::Value(std::move(body)));
}

ApiResult<Balance> staff_refund(ApiClient& client, const json::Uuid& order_id,
                                const std::optional<std::string>& note) {
  return request_authed<Balance>(client, Method::post, fmt::format("/admin/orders/{}/refund", order_id.to_string()),
                                 note_body(note));
}

ApiResult<void> staff_revoke_entitlement(ApiClient& client, const json::Uuid& id,
                                         const std::optional<std::string>& note) {
  return discard(request_authed<json::Unit>(
      client, Method::post, fmt::format("/admin/entitlements/{}/revoke", id.to_string()), note_body(note)));
}

// Unlike an adjustment, a grant without a currency leaves the key out, and its note is not trimmed
// here.
json::Value grant_body(const GrantInput& input) { return record_body(input); }

ApiResult<GrantResult> staff_grant(ApiClient& client, const GrantInput& input) {
  return request_authed<GrantResult>(client, Method::post, "/admin/grants", grant_body(input));
}

}  // namespace qm::api
