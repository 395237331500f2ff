#pragma once
// The part files a download left beside its target: "<name>.<anything>.part" in the same folder.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qm::test {

inline std::vector<std::filesystem::path> part_files_of(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> found;
  const std::string prefix = target.filename().string() + ".";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".part")) found.push_back(entry.path());
  }
  return found;
}

}  // namespace qm::test
