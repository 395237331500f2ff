#pragma once
// The default window icon, decoded from the PNG the build embedded.
#include <expected>
#include <string>
#include <string_view>

#include "desktop/shell/context/app_context.hpp"

namespace qm::desktop::shell {

// RGBA pixels at the picture's own size; the decoder's text on failure.
std::expected<WindowIcon, std::string> decode_window_icon(std::string_view png);

}  // namespace qm::desktop::shell
