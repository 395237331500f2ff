#pragma once
// Hands a web address to the user's default browser.
#include <expected>
#include <string>
#include <string_view>

namespace qm::platform {

struct OpenError {
  std::string message;
};

// Returns once the system has taken the address over, not when the page has loaded. Which
// addresses may be opened is the caller's decision.
std::expected<void, OpenError> open_in_browser(std::string_view url);

}  // namespace qm::platform
