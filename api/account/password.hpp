#pragma once
// The account's password and e-mail address: change, reset by e-mailed code, verification.
#include <string_view>

#include "api/account/account.hpp"
#include "api/account/secret.hpp"
#include "api/client/client.hpp"
#include "api/client/error.hpp"

namespace qm::api {

// PUT "/profiles/me/password", signed in, both passwords as typed and this device's name; the
// answer's session replaces the current one.
ApiResult<Me> change_password(ApiClient& client, const Secret& old_password, const Secret& new_password);

// POST "/auth/password/forgot" without a token, the address trimmed.
ApiResult<void> forgot_password(ApiClient& client, std::string_view email);

// POST "/auth/password/reset" without a token; the code is trimmed and sent even when blank. The
// session, if any, is left alone.
ApiResult<void> reset_password(ApiClient& client, std::string_view email, const Secret& code,
                               const Secret& password);

// POST "/auth/email/verify/send", signed in, without a body.
ApiResult<void> send_email_code(ApiClient& client);

// POST "/auth/email/verify", signed in; the code is trimmed and sent even when blank.
ApiResult<Me> verify_email(ApiClient& client, const Secret& code);

}  // namespace qm::api
