/*
 * Connects the app's state to the core launcher: it assembles the launch context, supplies the
 * hook that asks for a join ticket, and turns launch failures into command errors.
 */
#include "desktop/commands/game/launch.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "api/client/request.hpp"
#include "core/json/json.hpp"
#include "platform/system.hpp"

namespace qm::desktop {

// The hook owns a share of the client, so it stays usable wherever the launch context is moved.
// The ticket's content is dropped; only success or the formatted error text reaches the launcher.
core::JoinTicketHook api_join_ticket(std::shared_ptr<api::ApiClient> api) {
  return [api = std::move(api)]() -> std::expected<void, std::string> {
    auto ticket = api::request_authed<json::Value>(*api, api::Method::post, std::string(join_ticket_path),
                                                   std::nullopt);
    if (!ticket) return std::unexpected(api::format_api_error(ticket.error()));
    return {};
  };
}

core::LaunchContext launch_context(const AppState& state, std::filesystem::path data_dir) {
  return core::LaunchContext{
      .client = state.http,
      .data_dir = std::move(data_dir),
      .platform = platform::current_platform(),
      .services = state.services,
      .join_ticket = api_join_ticket(state.api),
  };
}

// A refusal keeps just its message. Whatever else the variant holds must be a CoreError, because
// std::get throws on any other alternative; a new kind of launch error needs its own branch here.
CommandError command_error_from_launch(core::LaunchError error) {
  if (auto* refusal = std::get_if<core::LaunchRefusal>(&error)) return launcher_error(refusal->message);
  return command_error_from_core(std::get<core::CoreError>(std::move(error)));
}

}  // namespace qm::desktop
