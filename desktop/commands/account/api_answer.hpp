#pragma once
// The account record as a command result, once its nickname has been copied into the settings.
#include <utility>

#include "api/client/error.hpp"
#include "desktop/commands/account/account.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop::account {

// The account record, once its nickname has been copied into the settings.
inline CommandResult<api::Me> remembered(const AppState& state, api::ApiResult<api::Me> result) {
  if (result) remember_account_nickname(state, *result);
  return from_api(std::move(result));
}

}  // namespace qm::desktop::account
