/*
 * Reads and writes the settings file through the core, looking up the data folder on every call.
 * Both commands return the lookup's error before they touch the file, and from_core turns the
 * core's result into the command's answer. Neither changes AppState.
 */
#include "desktop/commands/app/settings.hpp"

#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

CommandResult<core::Settings> get_settings(const AppState& state) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  return from_core(core::load_settings(*data_dir));
}

CommandResult<void> save_settings(const AppState& state, const core::Settings& settings) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // The record is passed on whole and is not merged here with what is on disk, so the caller must
  // send every setting it wants kept.
  return from_core(core::store_settings(*data_dir, settings));
}

std::vector<Command> settings_commands(const std::shared_ptr<AppState>& state) {
  return {
      command("get_settings", Runs::on_pool, [state](const CommandEnv&) { return get_settings(*state); }),
      command("save_settings", Runs::on_pool,
              [state](const CommandEnv&, const core::Settings& settings) { return save_settings(*state, settings); },
              arg<core::Settings>("settings")),
  };
}

}  // namespace qm::desktop
