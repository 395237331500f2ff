/*
 * Sends the password and e-mail verification requests, each as one JSON body built from what the
 * user typed. Changing the password and verifying the address use the current session, while the
 * forgotten-password pair works without one, for a user who cannot sign in. Only a password change
 * stores a new session.
 */
#include "api/account/password.hpp"

#include "api/account/form.hpp"
#include "api/client/request.hpp"
#include "api/session/session.hpp"

namespace qm::api {

ApiResult<Me> change_password(ApiClient& client, const Secret& old_password, const Secret& new_password) {
  json::Object body;
  body.insert("device_name", client.device_name());
  // Passwords skip the trimming that codes and addresses get, because a leading or trailing space
  // may be part of one.
  body.insert("new_password", new_password.text);
  body.insert("old_password", old_password.text);
  auto session = request_authed<Session>(client, Method::put, "/profiles/me/password", json::Value(std::move(body)));
  // Returning here leaves the current session in place, since set_session runs only with a session
  // the server has just issued. Its own result, the account or an error, becomes the caller's.
  if (!session) return std::unexpected(std::move(session).error());
  return set_session(client, std::move(*session));
}

ApiResult<void> forgot_password(ApiClient& client, std::string_view email) {
  json::Object body;
  body.insert("email", trimmed(email));
  return discard(request_json<json::Unit>(client, Method::post, "/auth/password/forgot",
                                          json::Value(std::move(body)), std::nullopt));
}

ApiResult<void> reset_password(ApiClient& client, std::string_view email, const Secret& code,
                               const Secret& password) {
  json::Object body;
  body.insert("code", trimmed(code.text));
  body.insert("email", trimmed(email));
  body.insert("password", password.text);
  return discard(request_json<json::Unit>(client, Method::post, "/auth/password/reset",
                                          json::Value(std::move(body)), std::nullopt));
}

ApiResult<void> send_email_code(ApiClient& client) {
  return discard(request_authed<json::Unit>(client, Method::post, "/auth/email/verify/send", std::nullopt));
}

ApiResult<Me> verify_email(ApiClient& client, const Secret& code) {
  json::Object body;
  body.insert("code", trimmed(code.text));
  // The server answers with the whole account, so the caller gets its state after verification
  // without another request.
  return request_authed<Me>(client, Method::post, "/auth/email/verify", json::Value(std::move(body)));
}

}  // namespace qm::api
