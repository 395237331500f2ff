#pragma once
// The archive file behind libarchive's read and seek callbacks, read in 64 KiB blocks; ifstream
// takes a path on every system.
#include <archive.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace qm::core {

class ArchiveSource {
 public:
  explicit ArchiveSource(const std::filesystem::path& path);

  bool is_open() const { return in_.is_open(); }

  // Installs the callbacks with this source as their data; it must outlive the reader.
  void attach(archive* reader, bool seekable);

 private:
  static la_ssize_t read(archive* reader, void* self, const void** block);
  static la_int64_t seek(archive* reader, void* self, la_int64_t offset, int whence);

  std::ifstream in_;
  std::vector<char> buffer_;
};

}  // namespace qm::core
