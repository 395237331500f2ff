#pragma once
// A path whose name has no UTF-8 spelling on the running system: bytes that are not UTF-8 on
// Linux, lone surrogates on Windows (where a narrow string could not make one). As lossy text each
// such unit becomes one U+FFFD.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/utf8_path.hpp"

namespace qm::test {

inline std::filesystem::path no_text_path(std::string_view before, std::string_view after, std::size_t units = 1) {
  using Unit = std::filesystem::path::value_type;
  auto name = platform::utf8_path(before).native();
  for (std::size_t i = 0; i < units; ++i) name.push_back(static_cast<Unit>(sizeof(Unit) == 1 ? 0xFF - i : 0xD800));
  name += platform::utf8_path(after).native();
  return std::filesystem::path(std::move(name));
}

}  // namespace qm::test
