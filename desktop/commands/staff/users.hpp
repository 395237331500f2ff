#pragma once
// The staff commands on user accounts, the dashboard figures, the audit log and the image upload:
// thin signed-in clients of the community API that keep nothing between calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/staff/audit.hpp"
#include "api/staff/image.hpp"
#include "api/staff/users.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

CommandResult<std::vector<api::UserSummary>> staff_users(const AppState& state, std::string_view q, bool banned_only,
                                                         std::uint32_t limit, std::uint32_t offset);
CommandResult<api::UserCard> staff_user(const AppState& state, const json::Uuid& id);
// "moderator" and "admin" by exact comparison; every other text sends the role player.
CommandResult<api::UserSummary> staff_set_role(const AppState& state, const json::Uuid& id, std::string_view role);
CommandResult<api::UserSummary> staff_ban(const AppState& state, const json::Uuid& id, std::string_view reason,
                                          const std::optional<std::string>& until);
CommandResult<api::UserSummary> staff_unban(const AppState& state, const json::Uuid& id);
CommandResult<api::UserSummary> staff_set_nickname(const AppState& state, const json::Uuid& id,
                                                   std::string_view nickname);
CommandResult<void> staff_revoke_user_sessions(const AppState& state, const json::Uuid& id);

CommandResult<api::Stats> staff_stats(const AppState& state);
CommandResult<std::vector<api::AuditEntry>> staff_audit(const AppState& state, std::optional<std::int64_t> before,
                                                        std::uint32_t limit);

// The body must be raw bytes of a known image type within the size limit; these checks run before
// a token is asked for, so a refused image needs no session and never reaches the network.
CommandResult<api::Upload> staff_upload_image(const AppState& state, const RawBody& body);

// The ten commands above, all on the worker pool.
std::vector<Command> staff_user_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
