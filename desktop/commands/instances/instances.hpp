#pragma once
// The instance screen's commands: list, create, rename, give an own memory limit, delete. Every id
// is checked before a path is built from it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/instances/instance.hpp"
#include "core/instances/loader.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// Played ones first, most recent first, then by name ignoring case; broken ones are left out.
CommandResult<std::vector<core::Instance>> list_instances(const AppState& state);

// A version that could not name a folder is refused as an unknown version at once, a loader
// version that could not as an unsupported loader; nothing is written then.
CommandResult<core::Instance> create_instance(const AppState& state, std::string_view name,
                                              std::string_view version, const core::Loader& loader);

// Only the name changes: the id, and so the folder, stays.
CommandResult<core::Instance> rename_instance(const AppState& state, std::string_view instance_id,
                                              std::string_view name);

// None removes the instance's own limit; a number outside 1024 to 32768 is "memory is out of range".
CommandResult<core::Instance> set_instance_memory(const AppState& state, std::string_view instance_id,
                                                  std::optional<std::uint32_t> memory_mb);

// Refused while a game session, repair or modpack install holds the game flag. Links inside the
// folder are removed, never followed; a missing folder is "disk".
CommandResult<void> delete_instance(const AppState& state, std::string_view instance_id);

// list_instances, create_instance, rename_instance, set_instance_memory, delete_instance.
std::vector<Command> instance_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
