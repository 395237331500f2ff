/*
 * Carries out the staff actions on user accounts by passing each one to the API client in AppState
 * and converting the outcome with from_api. An API failure thus comes back as a CommandError. The
 * functions share no other state and can be called in any order.
 */
#include "desktop/commands/staff/users.hpp"

#include "desktop/state/results.hpp"

namespace qm::desktop {


CommandResult<std::vector<api::UserSummary>> staff_users(const AppState& state, std::string_view q, bool banned_only,
                                                         std::uint32_t limit, std::uint32_t offset) {
  // The braces build the query in field order: text, banned filter, limit, offset.
  return from_api(api::staff_users(*state.api, {std::string(q), banned_only, limit, offset}));
}

CommandResult<api::UserCard> staff_user(const AppState& state, const json::Uuid& id) {
  return from_api(api::staff_user(*state.api, id));
}

CommandResult<api::UserSummary> staff_set_role(const AppState& state, const json::Uuid& id, std::string_view role) {
  // role_from_text yields a role for any text, so an unknown word is not reported as an error.
  return from_api(api::staff_set_role(*state.api, id, api::role_from_text(role)));
}

// Without "until" the API call receives std::nullopt; a given text is not parsed here.
CommandResult<api::UserSummary> staff_ban(const AppState& state, const json::Uuid& id, std::string_view reason,
                                          const std::optional<std::string>& until) {
  return from_api(api::staff_ban(*state.api, id, reason, until));
}

CommandResult<api::UserSummary> staff_unban(const AppState& state, const json::Uuid& id) {
  return from_api(api::staff_unban(*state.api, id));
}

CommandResult<api::UserSummary> staff_set_nickname(const AppState& state, const json::Uuid& id,
                                                   std::string_view nickname) {
  return from_api(api::staff_set_nickname(*state.api, id, nickname));
}

CommandResult<void> staff_revoke_user_sessions(const AppState& state, const json::Uuid& id) {
  return from_api(api::staff_revoke_user_sessions(*state.api, id));
}

}  // namespace qm::desktop
