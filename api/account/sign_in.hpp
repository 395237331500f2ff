#pragma once
// Signing in, registering, reading and renaming the signed-in account, and signing out.
#include <optional>
#include <string>
#include <string_view>

#include "api/account/account.hpp"
#include "api/account/secret.hpp"
#include "api/client/client.hpp"
#include "api/client/error.hpp"

namespace qm::api {

// None without a stored refresh token (nothing is sent) or once the session turns out to be gone;
// otherwise GET "/profiles/me", signed in.
ApiResult<std::optional<Me>> signed_in_account(ApiClient& client);

// POST "/auth/login" without a token: the login and a non-blank code trimmed, the password as
// typed, this device's name. The new session replaces the old one only on success.
ApiResult<Me> sign_in(ApiClient& client, std::string_view login, const Secret& password,
                      const std::optional<Secret>& code);

// POST "/auth/register" without a token: the e-mail address and nickname trimmed.
ApiResult<Me> register_account(ApiClient& client, std::string_view email, const Secret& password,
                               std::string_view nickname);

// POST "/auth/logout" with the stored refresh token, when there is one, and no bearer token; a
// failure is only logged. The local session ends in every case.
void sign_out(ApiClient& client);

// PUT "/profiles/me/nickname", signed in, with the nickname trimmed.
ApiResult<Me> change_nickname(ApiClient& client, std::string_view nickname);

}  // namespace qm::api
