#pragma once
// The one command table that the window and the developer driver both offer.
#include <memory>
#include <string>

#include "desktop/commands/app/update.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// `package_version` is the application's own version, which launcher_update compares.
CommandTable build_command_table(const std::shared_ptr<AppState>& state, const std::string& package_version,
                                 std::shared_ptr<const SelfUpdateSetup> self_update);

}  // namespace qm::desktop
