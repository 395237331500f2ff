/*
 * Hands out access tokens from the client's cache and renews them through the stored refresh
 * token. A cache hit never takes the refresh lock; a miss takes it and holds it across the whole
 * exchange. Success rewrites store and cache through set_session, and a 401 empties them through
 * clear_session.
 */
#include "api/session/session.hpp"

#include "api/client/request.hpp"

namespace qm::api {

ApiResult<std::string> get_access_token(ApiClient& client) {
  if (auto cached = client.access_token().valid_token(client.now())) return std::move(*cached);
  return refresh_session(client, std::nullopt);
}

ApiResult<std::string> refresh_session(ApiClient& client, const std::optional<std::string>& stale) {
  std::lock_guard refreshing(client.refresh_lock());
  // Checked again under the lock, since another caller may have refreshed while this one waited.
  // With no stale token, any valid cached one is accepted.
  if (auto cached = client.access_token().valid_token(client.now()); cached && cached != stale) {
    return std::move(*cached);
  }
  auto refresh_token = client.token_store().load_refresh_token();
  if (!refresh_token) return std::unexpected(ApiError::not_signed_in());

  json::Object body;
  body.insert("refresh_token", std::move(*refresh_token));
  auto session = request_json<Session>(client, Method::post, "/auth/refresh", json::Value(std::move(body)),
                                       std::nullopt);
  if (!session) {
    const auto* api = session.error().as_api();
    // as_api can yield null, so it is tested before the status is read.
    if (api && api->status == 401) {
      clear_session(client);
      return std::unexpected(ApiError::not_signed_in());
    }
    return std::unexpected(std::move(session).error());
  }
  // Copied first, because set_session moves the token into the cache and returns only the Me part.
  std::string access = session->access_token;
  set_session(client, std::move(*session));
  return access;
}

Me set_session(ApiClient& client, Session session) {
  // Saved before the session's other members are moved from. clear_session and this function do
  // not take the refresh lock themselves; refresh_session calls both while holding it.
  client.token_store().save_refresh_token(session.refresh_token);
  client.access_token().replace(
      expiring_token(std::move(session.access_token), client.now(), session.expires_in, access_token_margin));
  return std::move(session.me);
}

void clear_session(ApiClient& client) {
  client.token_store().clear_refresh_token();
  client.access_token().replace(std::nullopt);
  set_reauth_token(client, std::nullopt);
}

}  // namespace qm::api
