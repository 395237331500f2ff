#pragma once
// The commands that work on AppState: settings, game and loader versions, the launcher version
// check, the API status, instances and mods, for the dispatcher's table.
#include <memory>
#include <string>
#include <vector>

#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// `package_version` is the application's own version, which launcher_update compares.
std::vector<Command> state_commands(const std::shared_ptr<AppState>& state, std::string package_version);

}  // namespace qm::desktop
