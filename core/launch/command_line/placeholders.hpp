#pragma once
// "${name}" placeholders of argument texts and the values one game start gives them.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qm::core {

class PlaceholderValues {
 public:
  void set(std::string_view name, std::string value);

  // The text with each "${name}" replaced by its value in one pass, so a value that itself holds
  // "${" is kept as it is; nullopt when a name has no value or a "${" is never closed.
  std::optional<std::string> fill(std::string_view text) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace qm::core
