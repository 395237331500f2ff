#pragma once
// A path whose name has no UTF-8 spelling on the running system: a byte that is not UTF-8 on
// Linux, a lone surrogate on Windows (where a narrow string could not make one).
#include <filesystem>
#include <string_view>

#include "platform/utf8_path.hpp"

namespace qm::test {

inline std::filesystem::path no_text_path(std::string_view before, std::string_view after) {
  using Unit = std::filesystem::path::value_type;
  auto name = platform::utf8_path(before).native();
  name.push_back(static_cast<Unit>(sizeof(Unit) == 1 ? 0xFF : 0xD800));
  name += platform::utf8_path(after).native();
  return std::filesystem::path(std::move(name));
}

}  // namespace qm::test
