#pragma once
// The staff catalogue commands: shop products and coin packs, listed and saved; thin signed-in
// clients that keep nothing between calls.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/staff/catalog.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

CommandResult<std::vector<api::Product>> staff_products(const AppState& state);
// No slug creates the product; a slug changes that product, and one that would not reach the path
// unchanged (empty, or with a character the filter drops) is refused before anything is sent.
CommandResult<api::Product> staff_save_product(const AppState& state, const std::optional<std::string>& slug,
                                               const api::ProductInput& input);
CommandResult<std::vector<api::CoinPack>> staff_coin_packs(const AppState& state);
CommandResult<api::CoinPack> staff_save_coin_pack(const AppState& state, const api::CoinPackInput& input);

// The four commands above, all on the worker pool.
std::vector<Command> staff_catalogue_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
