#pragma once
// What a game session gets from the application around it: the shared HTTP client, the data
// folder, this machine's platform, the service addresses and the community API's join ticket.
#include <filesystem>
#include <memory>
#include <string_view>

#include "api/client/client.hpp"
#include "core/launch/launch.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// Asked of the community API before each start, signed in; the answer itself is not kept.
inline constexpr std::string_view join_ticket_path = "/auth/join-ticket";

// The failure's text is the API error's display text.
core::JoinTicketHook api_join_ticket(std::shared_ptr<api::ApiClient> api);

core::LaunchContext launch_context(const AppState& state, std::filesystem::path data_dir);

// A core failure by its code; the launcher's own refusal (no nickname) as code "launcher".
CommandError command_error_from_launch(core::LaunchError error);

}  // namespace qm::desktop
