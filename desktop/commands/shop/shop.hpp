#pragma once
// The shop: the public catalogue (no token even while signed in), the signed-in wallet, the daily
// reward, a purchase, and a top-up whose payment page opens in the system's browser.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/shop/shop.hpp"
#include "core/json/json.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"
#include "platform/opener.hpp"

namespace qm::desktop {

// Hands one address to the browser; the window's is platform::open_in_browser.
using BrowserOpener = std::function<std::expected<void, platform::OpenError>(std::string_view url)>;

CommandResult<std::vector<api::Product>> shop_products(const AppState& state);
CommandResult<std::vector<api::CoinPack>> shop_coin_packs(const AppState& state);

CommandResult<api::Balance> shop_balance(const AppState& state);
CommandResult<api::Balance> shop_claim_daily(const AppState& state);
CommandResult<std::vector<api::Entitlement>> shop_entitlements(const AppState& state);
CommandResult<std::vector<api::Order>> shop_orders(const AppState& state);
CommandResult<std::vector<api::LedgerEntry>> shop_ledger(const AppState& state, std::optional<std::int64_t> before,
                                                         std::uint32_t limit);
CommandResult<api::Order> shop_buy(const AppState& state, std::string_view product,
                                   const std::optional<std::string>& currency);
// Opens the checkout's payment page only when is_openable_link accepts it, as open_external does
// (without trimming); does not wait for the payment.
CommandResult<void> shop_topup(const AppState& state, const json::Uuid& pack_id, const BrowserOpener& open);

// The nine commands above, all on the worker pool; `open` is what shop_topup hands the page to.
std::vector<Command> shop_commands(const std::shared_ptr<AppState>& state,
                                   BrowserOpener open = platform::open_in_browser);

}  // namespace qm::desktop
