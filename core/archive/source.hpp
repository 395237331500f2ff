#pragma once
// The archive file behind libarchive's read and seek callbacks, read in 64 KiB blocks; ifstream
// takes a path on every system.
#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qm::core {

class ArchiveSource {
 public:
  explicit ArchiveSource(const std::filesystem::path& path);

  bool is_open() const { return in_.is_open(); }
  // Why the file did not open.
  const std::error_code& open_error() const { return open_error_; }

  // Installs the callbacks with this source as their data; it must outlive the reader.
  void attach(archive* reader, bool seekable);

 private:
  static la_ssize_t read(archive* reader, void* self, const void** block);
  static la_int64_t seek(archive* reader, void* self, la_int64_t offset, int whence);

  std::ifstream in_;
  std::error_code open_error_;
  std::vector<char> buffer_;
};

struct ArchiveReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderFree>;

// libarchive's own text for the last failure of `a`.
std::string archive_error_text(archive* a);
// The last failure of `a` as an error code: format faults count as damaged data.
std::error_code archive_error_code(archive* a);
// The entry's stored name, UTF-8 when the archive says so; empty when it has none.
std::string_view archive_entry_name(archive_entry* entry);

}  // namespace qm::core
