#pragma once
// A file written chunk by chunk with its digest fed on the way, so nothing is read twice.
// Every failure is Io with the file's path.
#include <expected>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "core/download/digest.hpp"
#include "core/error.hpp"

namespace qm::core {

class HashingFile {
 public:
  HashingFile(std::filesystem::path path, HashAlgorithm algorithm);

  // Creates the file, replacing an earlier one.
  std::expected<void, CoreError> open();
  bool is_open() const { return out_.is_open(); }
  std::expected<void, CoreError> write(std::span<const char> chunk);
  // Flushes and closes the file; gives the digest of everything written, in lower-case hex.
  std::expected<std::string, CoreError> close();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  Digest digest_;
  std::ofstream out_;
};

}  // namespace qm::core
