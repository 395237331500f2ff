#pragma once
// Two-factor sign-in codes and the short-lived proof of a recent re-authentication.
#include <optional>
#include <string>
#include <string_view>

#include "api/account/account.hpp"
#include "api/account/secret.hpp"
#include "api/client/client.hpp"
#include "api/client/error.hpp"

namespace qm::api {

// POST "/profiles/me/totp", signed in, without a body.
ApiResult<TotpSetup> totp_setup(ApiClient& client);

// POST "/profiles/me/totp/enable", signed in; the code trimmed and sent even when blank.
ApiResult<Me> totp_enable(ApiClient& client, const Secret& code);

// DELETE "/profiles/me/totp", signed in, with the trimmed code as its body.
ApiResult<Me> totp_disable(ApiClient& client, const Secret& code);

// POST "/auth/reauth", signed in: the password as typed and a non-blank code trimmed. The answer's
// token is kept until `expires_in` less 15 s and replaces any kept before; a failure keeps nothing.
ApiResult<void> reauthenticate(ApiClient& client, const Secret& password, const std::optional<Secret>& code);

}  // namespace qm::api
