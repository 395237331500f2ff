/*
 * Lists and revokes an account's signed-in devices and fetches its history, each through one
 * signed-in request. Only revoking all of them also changes local state, by clearing this client's
 * session.
 */
#include "api/account/devices.hpp"

#include "api/client/request.hpp"
#include "api/session/session.hpp"

namespace qm::api {

ApiResult<std::vector<SessionInfo>> device_sessions(ApiClient& client) {
  return request_authed<std::vector<SessionInfo>>(client, Method::get, "/profiles/me/sessions", std::nullopt);
}

ApiResult<void> revoke_device_session(ApiClient& client, const json::Uuid& id) {
  return discard(
      request_authed<json::Unit>(client, Method::del, "/profiles/me/sessions/" + id.to_string(), std::nullopt));
}

ApiResult<void> revoke_all_sessions(ApiClient& client) {
  // The request needs the session to be authorised, so it runs before the clearing, and its result
  // is held so that a failure still reaches the caller.
  auto revoked = discard(request_authed<json::Unit>(client, Method::del, "/profiles/me/sessions", std::nullopt));
  clear_session(client);
  return revoked;
}

ApiResult<History> account_history(ApiClient& client) {
  return request_authed<History>(client, Method::get, "/profiles/me/history", std::nullopt);
}

}  // namespace qm::api
