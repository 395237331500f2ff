/*
 * Starts, inspects and ends the local session, and renames the account. Signing in and registering
 * build different bodies but share one path that posts without a bearer token and stores the
 * returned session. Later signed-in requests rely on that session, and signing out tells the
 * server before clearing it.
 */
#include "api/account/sign_in.hpp"

#include "api/account/form.hpp"
#include "api/client/request.hpp"
#include "api/session/session.hpp"
#include "core/log/log.hpp"

namespace qm::api {

namespace {

// Shared end of sign_in and register_account. A refused request returns before set_session, so a
// wrong password does not end a session that already exists.
ApiResult<Me> start_session(ApiClient& client, std::string_view path, json::Object body) {
  auto session = request_json<Session>(client, Method::post, std::string(path), json::Value(std::move(body)),
                                       std::nullopt);
  if (!session) return std::unexpected(std::move(session).error());
  return set_session(client, std::move(*session));
}

}  // namespace

ApiResult<std::optional<Me>> signed_in_account(ApiClient& client) {
  // Having no stored token is a normal state, not an error, so the result is a success holding no
  // account.
  if (!client.token_store().load_refresh_token()) return std::optional<Me>();
  auto me = request_authed<Me>(client, Method::get, "/profiles/me", std::nullopt);
  if (!me) {
    // A session that turns out to be gone gives the same empty success as a missing token. Other
    // failures, such as an unreachable server, stay errors, so the caller can tell "signed out"
    // from "could not ask".
    if (me.error().is_not_signed_in()) return std::optional<Me>();
    return std::unexpected(std::move(me).error());
  }
  return std::optional<Me>(std::move(*me));
}

ApiResult<Me> sign_in(ApiClient& client, std::string_view login, const Secret& password,
                      const std::optional<Secret>& code) {
  json::Object body;
  // A blank code leaves the key out altogether, so an account without two-factor sign-in sends
  // only its login, password and device name.
  insert_given_code(body, code);
  body.insert("device_name", client.device_name());
  body.insert("login", trimmed(login));
  body.insert("password", password.text);
  return start_session(client, "/auth/login", std::move(body));
}

ApiResult<Me> register_account(ApiClient& client, std::string_view email, const Secret& password,
                               std::string_view nickname) {
  json::Object body;
  body.insert("device_name", client.device_name());
  body.insert("email", trimmed(email));
  body.insert("nickname", trimmed(nickname));
  body.insert("password", password.text);
  return start_session(client, "/auth/register", std::move(body));
}

void sign_out(ApiClient& client) {
  // The token must be read before clear_session below. Without one there is nothing to revoke on
  // the server, and only the local clearing runs.
  if (auto refresh_token = client.token_store().load_refresh_token()) {
    json::Object body;
    body.insert("refresh_token", std::move(*refresh_token));
    auto answer = request_json<json::Value>(client, Method::post, "/auth/logout", json::Value(std::move(body)),
                                            std::nullopt);
    // A failed request does not return early: a user who is offline must still be able to sign out
    // here.
    if (!answer) log::warn(log_target, "logout request failed", {{"error", format_api_error(answer.error())}});
  }
  clear_session(client);
}

ApiResult<Me> change_nickname(ApiClient& client, std::string_view nickname) {
  json::Object body;
  body.insert("nickname", trimmed(nickname));
  return request_authed<Me>(client, Method::put, "/profiles/me/nickname", json::Value(std::move(body)));
}

}  // namespace qm::api
