/*
 * Passes the two mod commands, listing an instance's mods and switching one on or off, to core.
 * Both resolve the data folder first and stop with its error if there is none; a core failure is
 * converted by from_core. No check on the instance id or file name is made at this level.
 */
#include "desktop/commands/instances/mods.hpp"

#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

CommandResult<std::vector<core::ModFile>> list_mods(const AppState& state, std::string_view instance_id) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  return from_core(core::list_mods(*data_dir, instance_id));
}

CommandResult<void> set_mod_enabled(const AppState& state, std::string_view instance_id, std::string_view file_name,
                                    bool enabled) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // The wanted state is passed, not a toggle, so sending the same request twice asks for the same
  // result.
  return from_core(core::set_mod_enabled(*data_dir, instance_id, file_name, enabled));
}

// The order of the arg entries must match the lambda's parameters: instanceId and fileName are
// both strings, so swapping them would still compile.
std::vector<Command> mod_commands(const std::shared_ptr<AppState>& state) {
  return {
      command("list_mods", Runs::on_pool,
              [state](const CommandEnv&, const std::string& instance_id) { return list_mods(*state, instance_id); },
              arg<std::string>("instanceId")),
      command("set_mod_enabled", Runs::on_pool,
              [state](const CommandEnv&, const std::string& instance_id, const std::string& file_name, bool enabled) {
                return set_mod_enabled(*state, instance_id, file_name, enabled);
              },
              arg<std::string>("instanceId"), arg<std::string>("fileName"), arg<bool>("enabled")),
  };
}

}  // namespace qm::desktop
