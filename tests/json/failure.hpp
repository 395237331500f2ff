#pragma once
#include <string>

#include "core/json/error.hpp"

namespace qm::json::testing {

// The whole message of a failed result, position included; a marker when it did not fail.
template <class T>
std::string failure(const Result<T>& result) {
  return result ? std::string("<no failure>") : result.error().to_string();
}

}  // namespace qm::json::testing
