/*
 * Sets up, enables and disables two-factor sign-in, and obtains the short-lived token that proves
 * a recent password check. Setup yields the secret, and a code made from it then goes to the
 * enabling call. Re-authentication is the only step that changes client state.
 */
#include "api/account/two_factor.hpp"

#include "api/account/form.hpp"
#include "api/client/request.hpp"

namespace qm::api {

namespace {

json::Value code_body(const Secret& code) {
  json::Object body;
  body.insert("code", trimmed(code.text));
  return json::Value(std::move(body));
}

}  // namespace

ApiResult<TotpSetup> totp_setup(ApiClient& client) {
  return request_authed<TotpSetup>(client, Method::post, "/profiles/me/totp", std::nullopt);
}

ApiResult<Me> totp_enable(ApiClient& client, const Secret& code) {
  return request_authed<Me>(client, Method::post, "/profiles/me/totp/enable", code_body(code));
}

ApiResult<Me> totp_disable(ApiClient& client, const Secret& code) {
  return request_authed<Me>(client, Method::del, "/profiles/me/totp", code_body(code));
}

ApiResult<void> reauthenticate(ApiClient& client, const Secret& password, const std::optional<Secret>& code) {
  json::Object body;
  insert_given_code(body, code);
  body.insert("password", password.text);
  auto answer = request_authed<Reauth>(client, Method::post, "/auth/reauth", json::Value(std::move(body)));
  if (!answer) return std::unexpected(std::move(answer).error());
  // The clock is read after the answer arrives, so the lifetime counts from then. With the 15 s
  // margin, an expires_in of 300 keeps the token usable for 285 s, so it is dropped before the
  // server's own limit.
  set_reauth_token(client, expiring_token(std::move(answer->reauth_token), client.now(), answer->expires_in,
                                          reauth_token_margin));
  return {};
}

}  // namespace qm::api
