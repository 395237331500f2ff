#pragma once
// UTF-8 texts as the wide-character system calls take them, and back.
#include <optional>
#include <string>
#include <string_view>

namespace qm::platform {

// Absent when `text` is not valid UTF-8.
std::optional<std::wstring> widen(std::string_view text);
// Bytes that are not UTF-8 become U+FFFD.
std::wstring widen_lossy(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);

}  // namespace qm::platform
