/*
 * Builds the paths and bodies for staff work on user accounts and sends them as authenticated
 * requests. Calls on a single account share user_path, and the role and nickname changes share a
 * body of one key. Search text, ban reasons and nicknames are trimmed before they are sent.
 */
#include "api/staff/users.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/client/path_text.hpp"
#include "api/client/request.hpp"
#include "core/text/utf8.hpp"

namespace qm::api {

namespace {

// The tail is appended as it is, so it has to bring its own leading slash; without one the path
// names the account itself.
std::string user_path(const json::Uuid& id, std::string_view tail = {}) {
  return fmt::format("/admin/users/{}{}", id.to_string(), tail);
}

json::Value single(std::string key, std::string value) {
  json::Object body;
  body.insert(std::move(key), std::move(value));
  return json::Value(std::move(body));
}

}  // namespace

ApiResult<std::vector<UserSummary>> staff_users(ApiClient& client, const UserQuery& query) {
  const std::uint32_t limit = std::clamp<std::uint32_t>(query.limit, 1, 100);
  // Trimming comes before encoding, since an encoded space would no longer be recognised as
  // whitespace. An empty search still sends the `q` parameter.
  std::string path = fmt::format("/admin/users?q={}&limit={}&offset={}",
                                 encode_query_value(text::trim_whitespace(query.q)), limit, query.offset);
  // When the flag is off the parameter is left out; "banned=false" is never sent.
  if (query.banned_only) path += "&banned=true";
  return request_authed<std::vector<UserSummary>>(client, Method::get, path, std::nullopt);
}

ApiResult<UserCard> staff_user(ApiClient& client, const json::Uuid& id) {
  return request_authed<UserCard>(client, Method::get, user_path(id), std::nullopt);
}

ApiResult<UserSummary> staff_set_role(ApiClient& client, const json::Uuid& id, Role role) {
  return request_authed<UserSummary>(client, Method::put, user_path(id, "/role"),
                                     single("role", std::string(role_name(role))));
}

ApiResult<UserSummary> staff_ban(ApiClient& client, const json::Uuid& id, std::string_view reason,
                                 const std::optional<std::string>& until) {
  json::Object body;
  // The key is present even when trimming leaves an empty string. `until` goes out exactly as
  // given, neither trimmed nor parsed.
  body.insert("reason", std::string(text::trim_whitespace(reason)));
  if (until) body.insert("until", *until);
  return request_authed<UserSummary>(client, Method::post, user_path(id, "/ban"), json::Value(std::move(body)));
}

ApiResult<UserSummary> staff_unban(ApiClient& client, const json::Uuid& id) {
  // Shares its path with staff_ban; only the HTTP method tells lifting a ban from setting one.
  return request_authed<UserSummary>(client, Method::del, user_path(id, "/ban"), std::nullopt);
}

ApiResult<UserSummary> staff_set_nickname(ApiClient& client, const json::Uuid& id, std::string_view nickname) {
  return request_authed<UserSummary>(client, Method::put, user_path(id, "/nickname"),
                                     single("nickname", std::string(text::trim_whitespace(nickname))));
}

ApiResult<void> staff_revoke_user_sessions(ApiClient& client, const json::Uuid& id) {
  return discard(request_authed<json::Unit>(client, Method::del, user_path(id, "/sessions"), std::nullopt));
}

}  // namespace qm::api
