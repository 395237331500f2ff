#pragma once
// The user's settings as the settings screen reads and saves them. Saving changes only the file:
// the running process keeps the proxy choice and HTTP client it started with.
#include <memory>
#include <vector>

#include "core/settings.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// Read afresh on every call: the defaults without a file, "disk" or "corrupt" for a bad one.
CommandResult<core::Settings> get_settings(const AppState& state);

// Checked and written as received; a refused call ("core") leaves the file as it was.
CommandResult<void> save_settings(const AppState& state, const core::Settings& settings);

// get_settings, save_settings.
std::vector<Command> settings_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
