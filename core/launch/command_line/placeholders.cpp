/*
 * Keeps values by name and fills a text from left to right, copying literal parts and values into
 * a new string.
 */
#include "core/launch/command_line/placeholders.hpp"

namespace qm::core {

void PlaceholderValues::set(std::string_view name, std::string value) {
  values_.insert_or_assign(std::string(name), std::move(value));
}

std::optional<std::string> PlaceholderValues::fill(std::string_view text) const {
  std::string filled;
  filled.reserve(text.size());
  for (;;) {
    const auto open = text.find("${");
    if (open == std::string_view::npos) break;
    const auto close = text.find('}', open + 2);
    if (close == std::string_view::npos) return std::nullopt;
    // In "a${x}b" the opening is at 1 and the brace at 4, so the name starts at 3 and has 4 - 1 -
    // 2 = 1 character.
    const auto value = values_.find(text.substr(open + 2, close - open - 2));
    if (value == values_.end()) return std::nullopt;
    filled.append(text.substr(0, open));
    filled.append(value->second);
    text.remove_prefix(close + 1);
  }
  filled.append(text);
  return filled;
}

}  // namespace qm::core
