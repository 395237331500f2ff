#pragma once
// Modpack installation into an instance and joining a community server in one step. Both hold the
// game-session guard from their first step to their reply and send "install" events on "onEvent".
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/events.hpp"
#include "core/instances/instance.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

struct ModpackInstall {
  std::string slug;                        // compared with the manifest's as given
  std::optional<std::string> version;      // none or empty: "latest"
  std::optional<std::string> instance_id;  // none: a new instance named `name`
  std::string name;
};

// Metadata, files..., done on success; no "done" after a failure.
CommandResult<core::Instance> install_modpack(AppState& state, const ModpackInstall& request,
                                              core::EventChannel& channel);

// The game joins the host and port of the signed manifest, never those of the server record.
CommandResult<core::GameExit> play_server(AppState& state, std::string_view slug, core::EventChannel& channel);

// install_modpack, play_server.
std::vector<Command> modpack_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
