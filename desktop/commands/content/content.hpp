#pragma once
// The community's servers and modpack catalogue (public reads, no token even while signed in),
// the local instance that holds a server's modpack, and the staff server console.
#include <memory>
#include <string_view>
#include <vector>

#include "api/content/modpacks.hpp"
#include "api/content/servers.hpp"
#include "core/modpack/local_instance.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

CommandResult<std::vector<api::GameServer>> servers(const AppState& state);
CommandResult<std::vector<api::Modpack>> modpacks(const AppState& state);
CommandResult<api::Modpack> modpack(const AppState& state, std::string_view slug);
// Local only: the slug is compared byte for byte, without sanitising or case folding.
CommandResult<core::ServerLocalInfo> server_local(const AppState& state, std::string_view modpack_slug);

// Signed in, with one refresh and repeat on a refused token.
CommandResult<std::vector<api::GameServer>> staff_servers(const AppState& state);
// The command goes out as typed, untrimmed; the slug is reduced by sanitize_server_slug.
CommandResult<api::RconAnswer> staff_rcon(const AppState& state, std::string_view slug, std::string_view command);

// servers, modpacks, modpack, server_local, staff_servers, staff_rcon.
std::vector<Command> content_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
