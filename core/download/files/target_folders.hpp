#pragma once
// The folders of one call's targets: each is made once rather than once per transfer, and a folder
// this call had to make holds no target worth checking before its first download.
#include <expected>
#include <filesystem>
#include <unordered_map>

#include "core/error.hpp"

namespace qm::core {

class TargetFolders {
 public:
  // Makes the folder on the first question about it; true when it did not exist before. A failure
  // to make it counts as false: make() meets it again and reports it.
  bool made_by_this_call(const std::filesystem::path& folder);
  // Makes the folder unless this call already has; Io naming it when that fails.
  std::expected<void, CoreError> make(const std::filesystem::path& folder);
  // The next make() looks at the folder again (it may have gone since).
  void forget(const std::filesystem::path& folder);

 private:
  struct Known {
    bool created_here = false;
    bool made = false;  // there as far as this call knows
  };
  std::unordered_map<std::filesystem::path::string_type, Known> known_;
};

}  // namespace qm::core
