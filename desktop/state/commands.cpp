/*
 * Builds one flat list of commands by joining the groups that the command modules make, each group
 * given the same shared AppState.
 */
#include "desktop/state/commands.hpp"

#include <utility>

#include "desktop/commands/game/game.hpp"
#include "desktop/commands/instances/instances.hpp"
#include "desktop/commands/instances/mods.hpp"
#include "desktop/commands/app/settings.hpp"
#include "desktop/commands/app/status.hpp"
#include "desktop/commands/game/versions.hpp"

namespace qm::desktop {

std::vector<Command> state_commands(const std::shared_ptr<AppState>& state, std::string package_version) {
  std::vector<Command> commands;
  const auto add = [&commands](std::vector<Command> group) {
    // Each command is moved out of its group, which add owns by value, so the list keeps the
    // groups' order as added below.
    for (auto& command : group) commands.push_back(std::move(command));
  };
  add(settings_commands(state));
  add(version_commands(state));
  add(status_commands(state, std::move(package_version)));
  add(instance_commands(state));
  add(mod_commands(state));
  add(game_commands(state));
  return commands;
}

}  // namespace qm::desktop
