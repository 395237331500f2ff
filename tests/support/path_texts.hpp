#pragma once
// Expected path texts written once for every system, and paths that have no text.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/fs.hpp"
#include "platform/utf8_path.hpp"

namespace qm::test {

// "/data/x" as the platform writes that path: "\data\x" on Windows.
inline std::string native_text(std::string_view slashed) { return core::path_text(platform::utf8_path(slashed)); }

// A path that cannot be written as UTF-8 as it is: `before`, then the bytes FF FE on Linux or two
// unpaired surrogates on Windows (where a path is UTF-16), then `after`. As lossy text the middle
// becomes two U+FFFD.
inline std::filesystem::path path_without_text(std::string_view before, std::string_view after) {
#if defined(_WIN32)
  return platform::utf8_path(before).native() + std::wstring{wchar_t{0xD800}, wchar_t{0xD800}} +
         platform::utf8_path(after).native();
#else
  return std::string(before) + "\xff\xfe" + std::string(after);
#endif
}

}  // namespace qm::test
