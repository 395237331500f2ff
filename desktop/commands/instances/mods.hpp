#pragma once
// The mods commands of one instance; the rules are core/instances/mods.
#include <memory>
#include <string_view>
#include <vector>

#include "core/instances/mods.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

CommandResult<std::vector<core::ModFile>> list_mods(const AppState& state, std::string_view instance_id);

CommandResult<void> set_mod_enabled(const AppState& state, std::string_view instance_id, std::string_view file_name,
                                    bool enabled);

// list_mods, set_mod_enabled.
std::vector<Command> mod_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
