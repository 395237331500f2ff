/*
 * Remembers for each folder path whether this call created it and whether it is believed to be
 * there, so that repeated questions cost a map lookup instead of a disk access.
 */
#include "core/download/files/target_folders.hpp"

#include "core/fs.hpp"

#include <system_error>

namespace qm::core {

bool TargetFolders::made_by_this_call(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  auto [known, first] = known_.try_emplace(folder.native());
  // Only a new entry touches the disk. forget() clears made but leaves created_here, so the answer
  // stays the same.
  if (first) {
    std::error_code ec;
    known->second.created_here = std::filesystem::create_directories(folder, ec);
    known->second.made = !ec;
  }
  return known->second.created_here;
}

std::expected<void, CoreError> TargetFolders::make(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  Known& known = known_[folder.native()];
  if (known.made) return {};
  // A failure leaves made false, so the next call tries again.
  if (auto made = create_folders(folder); !made) return made;
  known.made = true;
  return {};
}

void TargetFolders::forget(const std::filesystem::path& folder) {
  if (auto known = known_.find(folder.native()); known != known_.end()) known->second.made = false;
}

}  // namespace qm::core
