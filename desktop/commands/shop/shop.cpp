/*
 * Runs the shop commands by sending each one as a request through the API client held in the
 * application state. Nearly all of them return the decoded answer as it is, with from_api turning
 * an API failure into a command error. The top-up goes further: it asks for a checkout, checks the
 * address that came back and hands it to the browser opener. Nothing is stored here between calls,
 * so the page asks again when it needs fresh figures.
 */
#include "desktop/commands/shop/shop.hpp"

#include <utility>

#include "api/shop/requests.hpp"
#include "desktop/commands/app/info.hpp"
#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

CommandResult<std::vector<api::Product>> shop_products(const AppState& state) {
  return from_api(api::shop_products(*state.api));
}

CommandResult<std::vector<api::CoinPack>> shop_coin_packs(const AppState& state) {
  return from_api(api::shop_coin_packs(*state.api));
}

CommandResult<api::Balance> shop_balance(const AppState& state) { return from_api(api::shop_balance(*state.api)); }

// The answer has the same type as shop_balance, so the page can show it without a second request.
CommandResult<api::Balance> shop_claim_daily(const AppState& state) {
  return from_api(api::shop_claim_daily(*state.api));
}

CommandResult<std::vector<api::Entitlement>> shop_entitlements(const AppState& state) {
  return from_api(api::shop_entitlements(*state.api));
}

CommandResult<std::vector<api::Order>> shop_orders(const AppState& state) {
  return from_api(api::shop_orders(*state.api));
}

// Both paging values go to the API unchanged; an empty `before` sets no starting point, and
// `limit` is not bounded here.
CommandResult<std::vector<api::LedgerEntry>> shop_ledger(const AppState& state, std::optional<std::int64_t> before,
                                                         std::uint32_t limit) {
  return from_api(api::shop_ledger(*state.api, before, limit));
}

// An empty currency is passed on as empty; no default is filled in at this level.
CommandResult<api::Order> shop_buy(const AppState& state, std::string_view product,
                                   const std::optional<std::string>& currency) {
  return from_api(api::shop_buy(*state.api, product, currency));
}

CommandResult<void> shop_topup(const AppState& state, const json::Uuid& pack_id, const BrowserOpener& open) {
  // This request goes out before the address can be checked, so a later refusal or a browser
  // failure does not undo the checkout on the service's side.
  auto checkout = from_api(api::shop_topup(*state.api, pack_id));
  if (!checkout) return std::unexpected(std::move(checkout).error());
  // The address comes from the service's answer, not from the page, and still has to pass the same
  // test before it reaches the system's browser.
  if (!is_openable_link(checkout->checkout_url))
    return std::unexpected(launcher_error("the payment page must use https"));
  // The opener must hold a function: calling an empty std::function throws std::bad_function_call
  // instead of returning an error.
  auto opened = open(checkout->checkout_url);
  // Just the opener's message is kept, wrapped as a browser error; success means the address was
  // handed over, not that anything was paid.
  if (!opened) return std::unexpected(browser_error(opened.error().message));
  return {};
}

// The opener is taken by value and moved into the one lambda that uses it, so it lives as long as
// that command. Tests or another front end can pass their own opener and leave the rest unchanged.
std::vector<Command> shop_commands(const std::shared_ptr<AppState>& state, BrowserOpener open) {
  return {
      command("shop_products", Runs::on_pool, [state](const CommandEnv&) { return shop_products(*state); }),
      command("shop_coin_packs", Runs::on_pool, [state](const CommandEnv&) { return shop_coin_packs(*state); }),
      command("shop_balance", Runs::on_pool, [state](const CommandEnv&) { return shop_balance(*state); }),
      command("shop_claim_daily", Runs::on_pool, [state](const CommandEnv&) { return shop_claim_daily(*state); }),
      command("shop_entitlements", Runs::on_pool, [state](const CommandEnv&) { return shop_entitlements(*state); }),
      command("shop_orders", Runs::on_pool, [state](const CommandEnv&) { return shop_orders(*state); }),
      command("shop_ledger", Runs::on_pool,
              [state](const CommandEnv&, const std::optional<std::int64_t>& before, std::uint32_t limit) {
                return shop_ledger(*state, before, limit);
              },
              optional_arg<std::int64_t>("before"), arg<std::uint32_t>("limit")),
      command("shop_buy", Runs::on_pool,
              [state](const CommandEnv&, const std::string& product, const std::optional<std::string>& currency) {
                return shop_buy(*state, product, currency);
              },
              arg<std::string>("product"), optional_arg<std::string>("currency")),
      command("shop_topup", Runs::on_pool,
              [state, open = std::move(open)](const CommandEnv&, const json::Uuid& pack_id) {
                return shop_topup(*state, pack_id, open);
              },
              arg<json::Uuid>("packId")),
  };
}

}  // namespace qm::desktop
