#pragma once
// API results as command results.
#include <type_traits>
#include <utility>

#include "api/client/error.hpp"
#include "desktop/commands/account/account.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop::account {

template <class T>
CommandResult<T> answer(api::ApiResult<T> result) {
  return from_api(std::move(result));
}

// The account record, once its nickname has been copied into the settings.
inline CommandResult<api::Me> remembered(const AppState& state, api::ApiResult<api::Me> result) {
  if (result) remember_account_nickname(state, *result);
  return answer(std::move(result));
}

}  // namespace qm::desktop::account
