#pragma once
// A body's own uniquely named temporary file beside its target ("<target>.<random>.part"), so
// two writers of one target never share one. place() renames it over the target; a StagedFile
// dropped before that removes its file, so a failed transfer leaves nothing behind.
#include <expected>
#include <filesystem>

#include "core/error.hpp"

namespace qm::core {

class StagedFile {
 public:
  // Picks the name; the file itself is made by whoever writes it.
  explicit StagedFile(std::filesystem::path target);
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& target() const { return target_; }

  // Moves the file over the target; Io naming the target when that fails (the file is kept).
  std::expected<void, CoreError> place();
  // Removes the file now.
  void discard();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  bool owned_ = true;
};

}  // namespace qm::core
