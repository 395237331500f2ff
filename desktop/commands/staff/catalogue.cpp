/*
 * Lists and saves the shop's products and coin packs for staff through the API client. Each
 * command sends one request and converts a failure with from_api. Saving a product is the
 * exception: its slug is checked first, and a bad one ends the command without a request.
 */
#include "desktop/commands/staff/catalogue.hpp"

#include <fmt/format.h>

#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

namespace {

// The slug is quoted in the message so that an empty one shows as "" and not as a gap. The two raw
// strings join into one sentence, and the space ending the first keeps the words apart.
CommandError unusable_product_slug(std::string_view slug) {
  return launcher_error(
      fmt::format(R"(the product slug "{}" cannot name a product: it must be non-empty and use only A-Z, a-z, 0-9 )"
                  R"(and "-")",
                  slug));
}

}  // namespace

CommandResult<std::vector<api::Product>> staff_products(const AppState& state) {
  return from_api(api::staff_products(*state.api));
}

CommandResult<api::Product> staff_save_product(const AppState& state, const std::optional<std::string>& slug,
                                               const api::ProductInput& input) {
  // The test is for a slug being present, not for it being non-empty. No slug skips the check and
  // means a new product, while a present but empty slug is checked and refused, so a cleared field
  // cannot create a product by accident.
  if (slug && !api::product_slug_fits_path(*slug)) return std::unexpected(unusable_product_slug(*slug));
  return from_api(api::staff_save_product(*state.api, slug, input));
}

CommandResult<std::vector<api::CoinPack>> staff_coin_packs(const AppState& state) {
  return from_api(api::staff_coin_packs(*state.api));
}

// Unlike a product, a coin pack has no separate key argument; whatever tells the service which
// pack is meant has to be in the input.
CommandResult<api::CoinPack> staff_save_coin_pack(const AppState& state, const api::CoinPackInput& input) {
  return from_api(api::staff_save_coin_pack(*state.api, input));
}

std::vector<Command> staff_catalogue_commands(const std::shared_ptr<AppState>& state) {
  return {
      command("staff_products", Runs::on_pool, [state](const CommandEnv&) { return staff_products(*state); }),
      command(
          "staff_save_product", Runs::on_pool,
          [state](const CommandEnv&, const std::optional<std::string>& slug, const api::ProductInput& input) {
            return staff_save_product(*state, slug, input);
          },
          optional_arg<std::string>("slug"), arg<api::ProductInput>("input")),
      command("staff_coin_packs", Runs::on_pool, [state](const CommandEnv&) { return staff_coin_packs(*state); }),
      command(
          "staff_save_coin_pack", Runs::on_pool,
          [state](const CommandEnv&, const api::CoinPackInput& input) { return staff_save_coin_pack(*state, input); },
          arg<api::CoinPackInput>("input")),
  };
}

}  // namespace qm::desktop
