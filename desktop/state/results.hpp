#pragma once
// The step every command over AppState shares: core and API results turned into command results at
// the command's edge, and the data folder that most of them need.
#include <expected>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "api/client/error.hpp"
#include "core/error.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// A core failure as the command's answer.
inline std::unexpected<CommandError> core_failure(core::CoreError error) {
  return std::unexpected(command_error_from_core(std::move(error)));
}

template <class T>
CommandResult<T> from_core(std::expected<T, core::CoreError> result) {
  if (!result) return core_failure(std::move(result).error());
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// An API failure as the command's answer, an API result as the command's result.
template <class T>
CommandResult<T> from_api(api::ApiResult<T> result) {
  if (!result) return std::unexpected(command_error_from_api(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// Code "disk", "could not determine the user's data directory", when the system gave none.
inline CommandResult<std::filesystem::path> command_data_dir(const AppState& state) {
  return from_core(state.data_folder());
}

}  // namespace qm::desktop
