#include "platform/opener.hpp"

#include <algorithm>

namespace qm::platform {

std::optional<OpenError> refuse_address(std::string_view url) {
  const bool plain = std::ranges::none_of(url, [](char c) {
    // As a signed char, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (url.starts_with("https://") && plain) return std::nullopt;
  return OpenError{"only https addresses are handed to the browser"};
}

}  // namespace qm::platform
