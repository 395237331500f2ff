/*
 * Ties a temporary file to one owner: placing or discarding it clears owned_, and a move hands
 * that flag on, so the destructor removes only a file that is still owed.
 */
#include "core/download/files/staged_file.hpp"

#include <utility>

#include "core/fs.hpp"

namespace qm::core {

StagedFile::StagedFile(std::filesystem::path target)
    : target_(std::move(target)), path_(unique_temp_path(target_, ".part")) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), owned_(std::exchange(other.owned_, false)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // The file held so far has to go first, as its path is overwritten next.
    discard();
    target_ = std::move(other.target_);
    path_ = std::move(other.path_);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

std::expected<void, CoreError> StagedFile::place() {
  // A failed rename leaves owned_ set, so the destructor still removes the file.
  if (auto placed = rename_over(path_, target_); !placed) return placed;
  owned_ = false;
  return {};
}

void StagedFile::discard() {
  if (!owned_) return;
  owned_ = false;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace qm::core
