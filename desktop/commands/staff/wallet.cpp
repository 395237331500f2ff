/*
 * Runs the staff operations on balances, orders, entitlements and grants through the API client in
 * AppState, and builds the table entries that expose them. The dispatcher reads a call's
 * arguments, the matching function makes one API call, and from_api converts its result or error.
 * No balance is cached or computed here, so the figures the page sees are those the API returned.
 */
#include "desktop/commands/staff/wallet.hpp"

#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

using json::Uuid;

CommandResult<api::UserBalance> staff_user_balance(const AppState& state, const Uuid& id) {
  return from_api(api::staff_user_balance(*state.api, id));
}

// The amount is signed and is passed on with no range or sign check of its own.
CommandResult<api::AdjustResult> staff_adjust_balance(const AppState& state, const Uuid& id, std::int64_t amount,
                                                      std::string_view note,
                                                      const std::optional<std::string>& currency) {
  return from_api(api::staff_adjust_balance(*state.api, id, amount, note, currency));
}

// The id names an order, not a user, unlike the balance functions above.
CommandResult<api::Balance> staff_refund(const AppState& state, const Uuid& order_id,
                                         const std::optional<std::string>& note) {
  return from_api(api::staff_refund(*state.api, order_id, note));
}

// Returns no value on success, so the page must ask again if it wants to show the changed state.
CommandResult<void> staff_revoke_entitlement(const AppState& state, const Uuid& id,
                                             const std::optional<std::string>& note) {
  return from_api(api::staff_revoke_entitlement(*state.api, id, note));
}

CommandResult<api::GrantResult> staff_grant(const AppState& state, const api::GrantInput& input) {
  return from_api(api::staff_grant(*state.api, input));
}

// The lambdas share ownership of the AppState through their captured pointer, so the entries stay
// usable after the caller drops its own.
std::vector<Command> staff_wallet_commands(const std::shared_ptr<AppState>& state) {
  return {
      command(
          "staff_user_balance", Runs::on_pool,
          [state](const CommandEnv&, const Uuid& id) { return staff_user_balance(*state, id); }, arg<Uuid>("id")),
      command(
          "staff_adjust_balance", Runs::on_pool,
          [state](const CommandEnv&, const Uuid& id, std::int64_t amount, const std::string& note,
                  const std::optional<std::string>& currency) {
            // "note" is required here, although refunds and revocations accept a call without one.
            // A missing or null "currency" arrives as std::nullopt, and the default is chosen
            // further down.
            return staff_adjust_balance(*state, id, amount, note, currency);
          },
          arg<Uuid>("id"), arg<std::int64_t>("amount"), arg<std::string>("note"),
          optional_arg<std::string>("currency")),
      command(
          "staff_refund", Runs::on_pool,
          [state](const CommandEnv&, const Uuid& order_id, const std::optional<std::string>& note) {
            // The page's key is "orderId" while the parameter is order_id; the two are linked only
            // by position in the lists, so renaming one does not affect the other.
            return staff_refund(*state, order_id, note);
          },
          arg<Uuid>("orderId"), optional_arg<std::string>("note")),
      command(
          "staff_revoke_entitlement", Runs::on_pool,
          [state](const CommandEnv&, const Uuid& id, const std::optional<std::string>& note) {
            return staff_revoke_entitlement(*state, id, note);
          },
          arg<Uuid>("id"), optional_arg<std::string>("note")),
      command(
          "staff_grant", Runs::on_pool,
          [state](const CommandEnv&, const api::GrantInput& input) { return staff_grant(*state, input); },
          arg<api::GrantInput>("input")),
  };
}

}  // namespace qm::desktop
