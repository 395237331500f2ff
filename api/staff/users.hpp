#pragma once
// Staff user records and the staff requests on user accounts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/account/account.hpp"
#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// One account in staff lists.
struct UserSummary {
  json::Uuid platform_user_id;
  std::string email;
  std::optional<json::Uuid> game_profile_id;
  std::optional<std::string> nickname;
  Role role = Role::player;
  std::string created_at;
  std::optional<std::string> banned_until;
  std::optional<std::string> ban_reason;
  std::optional<std::string> matched_nickname;  // in search results only
};
constexpr auto describe(json::Tag<UserSummary>) {
  return json::record<UserSummary>(
      "UserSummary", json::required("platform_user_id", &UserSummary::platform_user_id),
      json::required("email", &UserSummary::email), json::optional("game_profile_id", &UserSummary::game_profile_id),
      json::optional("nickname", &UserSummary::nickname), json::defaulted("role", &UserSummary::role),
      json::required("created_at", &UserSummary::created_at),
      json::optional("banned_until", &UserSummary::banned_until),
      json::optional("ban_reason", &UserSummary::ban_reason),
      json::optional("matched_nickname", &UserSummary::matched_nickname).omit_when_none());
}

// One ban an account received, with its lifting where there was one.
struct BanRecord {
  std::string reason;
  std::optional<std::string> until;
  std::string created_at;
  std::optional<std::string> by_nickname;
  std::optional<std::string> lifted_at;
  std::optional<std::string> lifted_by_nickname;
};
constexpr auto describe(json::Tag<BanRecord>) {
  return json::record<BanRecord>("BanRecord", json::required("reason", &BanRecord::reason),
                                 json::optional("until", &BanRecord::until),
                                 json::required("created_at", &BanRecord::created_at),
                                 json::optional("by_nickname", &BanRecord::by_nickname),
                                 json::optional("lifted_at", &BanRecord::lifted_at),
                                 json::optional("lifted_by_nickname", &BanRecord::lifted_by_nickname));
}

// One account in detail. Its summary keys stand in the same object as the four lists, in any
// order, so the card is read from an object only.
struct UserCard {
  UserSummary summary;
  std::vector<SessionInfo> sessions;
  std::vector<SignIn> sign_ins;
  std::vector<NicknameChange> nicknames;
  std::vector<BanRecord> bans;
};

}  // namespace qm::api

namespace qm::json {

template <>
struct Kind<api::UserCard> {
  static Result<void> read(Reader& reader, api::UserCard& out);
  static Result<void> convert(const Value& value, api::UserCard& out);
  static void write(Writer& writer, const api::UserCard& card);
};

}  // namespace qm::json

namespace qm::api {

// The search of staff_users: `q` is trimmed and percent-encoded, `limit` kept within 1 to 100.
struct UserQuery {
  std::string q;
  bool banned_only = false;
  std::uint32_t limit = 0;
  std::uint32_t offset = 0;
};

// GET "/admin/users?q={q}&limit={limit}&offset={offset}[&banned=true]".
ApiResult<std::vector<UserSummary>> staff_users(ApiClient& client, const UserQuery& query);
// GET "/admin/users/{id}".
ApiResult<UserCard> staff_user(ApiClient& client, const json::Uuid& id);
// PUT "/admin/users/{id}/role" with {"role"}.
ApiResult<UserSummary> staff_set_role(ApiClient& client, const json::Uuid& id, Role role);
// POST "/admin/users/{id}/ban" with {"reason"} (trimmed) and "until" only when given.
ApiResult<UserSummary> staff_ban(ApiClient& client, const json::Uuid& id, std::string_view reason,
                                 const std::optional<std::string>& until);
// DELETE "/admin/users/{id}/ban".
ApiResult<UserSummary> staff_unban(ApiClient& client, const json::Uuid& id);
// PUT "/admin/users/{id}/nickname" with {"nickname"} (trimmed).
ApiResult<UserSummary> staff_set_nickname(ApiClient& client, const json::Uuid& id, std::string_view nickname);
// DELETE "/admin/users/{id}/sessions".
ApiResult<void> staff_revoke_user_sessions(ApiClient& client, const json::Uuid& id);

}  // namespace qm::api
