#pragma once
// The account's signed-in devices and its history.
#include <vector>

#include "api/account/account.hpp"
#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "core/json/uuid.hpp"

namespace qm::api {

// GET "/profiles/me/sessions", signed in.
ApiResult<std::vector<SessionInfo>> device_sessions(ApiClient& client);

// DELETE "/profiles/me/sessions/{id}", signed in; this machine's sign-in is left as it is.
ApiResult<void> revoke_device_session(ApiClient& client, const json::Uuid& id);

// DELETE "/profiles/me/sessions", signed in; then this machine signs out, whatever the answer.
ApiResult<void> revoke_all_sessions(ApiClient& client);

// GET "/profiles/me/history", signed in.
ApiResult<History> account_history(ApiClient& client);

}  // namespace qm::api
