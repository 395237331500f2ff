#pragma once
// Paths from UTF-8 text and back. A narrow string turned into a path on Windows goes through the
// ANSI code page, which garbles our UTF-8 texts; every path built from text, and every path turned
// into text, goes through here instead.
#include <filesystem>
#include <string>
#include <string_view>

namespace qm::platform {

// The path that `text` spells. On Windows bytes that are not UTF-8 become U+FFFD.
std::filesystem::path utf8_path(std::string_view text);

// The path as UTF-8 text: on Linux its bytes as they are (they need not be UTF-8), on Windows its
// UTF-16 converted, an unpaired surrogate becoming U+FFFD.
std::string path_utf8(const std::filesystem::path& path);

}  // namespace qm::platform
