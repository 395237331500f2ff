#pragma once
// The signed-in session: the cached access token, its refresh through the stored refresh token,
// and the local sign-in and sign-out.
#include <cstdint>
#include <optional>
#include <string>

#include "api/account/account.hpp"
#include "api/client/client.hpp"
#include "api/client/error.hpp"

namespace qm::api {

// The answer of sign-in, registration, refresh and password change.
struct Session {
  std::string access_token;
  std::uint64_t expires_in = 0;  // seconds
  std::string refresh_token;
  Me me;
};
constexpr auto describe(json::Tag<Session>) {
  return json::record<Session>("Session", json::required("access_token", &Session::access_token),
                               json::required("expires_in", &Session::expires_in),
                               json::required("refresh_token", &Session::refresh_token),
                               json::required("me", &Session::me));
}

// The cached access token while it is valid, otherwise a refreshed one. NotSignedIn when no
// refresh token is stored or the server refuses it.
ApiResult<std::string> get_access_token(ApiClient& client);

// One refresh at a time: a valid cached token that differs from `stale` (another task refreshed
// meanwhile) is returned as it is; otherwise POST "/auth/refresh" with the stored refresh token.
// A refusal with status 401 ends the session (NotSignedIn); any other failure leaves it as it was.
ApiResult<std::string> refresh_session(ApiClient& client, const std::optional<std::string>& stale);

// Stores the refresh token, then caches the access token until `expires_in` less 30 s.
Me set_session(ApiClient& client, Session session);

// Signs out locally: the stored refresh token, the cached access token and the
// re-authentication token are dropped.
void clear_session(ApiClient& client);

}  // namespace qm::api
