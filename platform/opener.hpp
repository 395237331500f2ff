#pragma once
// Hands a web address to the user's default browser.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qm::platform {

struct OpenError {
  std::string message;
};

// The system's handlers open files and start programs too, so open_in_browser refuses anything but
// an https address without control characters; this is that refusal, if any.
std::optional<OpenError> refuse_address(std::string_view url);

// Returns once the system has taken the address over, not when the page has loaded. Which https
// addresses may be opened is the caller's decision.
std::expected<void, OpenError> open_in_browser(std::string_view url);

}  // namespace qm::platform
