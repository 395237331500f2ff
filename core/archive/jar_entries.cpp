/*
 * Reads chosen entries of a jar into memory through a libarchive ZIP reader. JarReading holds the
 * source and the reader for one pass: open() must succeed before collect() walks the headers and
 * copies the data of wanted names. The single-entry read is built on the set version, so both
 * share the same rules for names and duplicates. Absence is no error during the pass; it becomes
 * one when a single name is asked for.
 */
#include "core/archive/jar_entries.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "core/archive/error.hpp"
#include "core/archive/source.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

// Shared by both single-name lookups, so a missing entry reads the same whether the jar was just
// read or its entries were already in memory.
CoreError missing_entry(const fs::path& jar) {
  return err::BadArchive{jar, "specified file not found in archive"};
}

// Names are compared with the UTF-8 text of the install profile.
class JarReading {
 public:
  explicit JarReading(fs::path jar) : jar_(std::move(jar)) {}

  std::expected<void, CoreError> open() {
    source_ = std::make_unique<ArchiveSource>(jar_);
    if (!source_->is_open()) return std::unexpected(io_error(jar_, source_->open_error()));
    reader_.reset(archive_read_new());
    if (!reader_) return std::unexpected(err::BadArchive{jar_, "out of memory"});
    // The seekable reader goes by the central directory, as the Java runtime does.
    archive_read_support_format_zip_seekable(reader_.get());
    // Needs the reader created above and must precede archive_read_open1(), which starts reading
    // through the callbacks.
    source_->attach(reader_.get(), true);
    if (archive_read_open1(reader_.get()) != ARCHIVE_OK) return std::unexpected(bad_archive());
    return {};
  }

  // Moves the reader forward, so it works once per open().
  std::expected<JarEntries, CoreError> collect(const std::set<std::string, std::less<>>& names) {
    JarEntries found;
    // Stops as soon as each wanted name is found: with two names wanted and both among the first
    // five entries, the sixth header is not read. Names the jar lacks make the loop run to the
    // end.
    while (found.size() < names.size()) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(reader_.get(), &entry);
      if (status == ARCHIVE_EOF) break;
      if (status != ARCHIVE_OK) return std::unexpected(bad_archive());
      const std::string_view name = archive_entry_name(entry);
      // Directories and links are passed over even when their name is wanted, so such a name
      // counts as missing.
      if (name.empty() || archive_entry_filetype(entry) != AE_IFREG) continue;
      // The second test keeps the first of several entries with one name; it also saves unpacking
      // the later ones.
      if (!names.contains(name) || found.contains(name)) continue;
      auto bytes = read_data();
      if (!bytes) return std::unexpected(std::move(bytes).error());
      // The name is a view into the entry, which the next header replaces; the map's key is its
      // own copy.
      found.emplace(name, std::move(*bytes));
    }
    return found;
  }

 private:
  // Reads the data of the entry whose header was read last. An empty entry gives an empty string,
  // which is a success.
  std::expected<std::string, CoreError> read_data() {
    std::string bytes;
    for (;;) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      const int status = archive_read_data_block(reader_.get(), &block, &size, &offset);
      if (status == ARCHIVE_EOF) return bytes;
      // A CRC-32 or size mismatch at the entry's end comes as a warning; the data is wrong all the same.
      if (status != ARCHIVE_OK) return std::unexpected(io_error(jar_, archive_error_code(reader_.get())));
      // The block belongs to libarchive and is valid until the next read, hence the copy. The
      // offset is not needed because ZIP data has no gaps.
      bytes.append(static_cast<const char*>(block), size);
    }
  }

  CoreError bad_archive() const { return err::BadArchive{jar_, archive_error_text(reader_.get())}; }

  fs::path jar_;
  std::unique_ptr<ArchiveSource> source_;  // outlives the reader that calls into it
  ArchiveReader reader_;
};

}  // namespace

// With no names the jar is still opened, so a file that cannot be opened fails even then;
// otherwise the result is an empty map.
std::expected<JarEntries, CoreError> read_jar_entries(const fs::path& jar,
                                                   const std::set<std::string, std::less<>>& names) {
  JarReading reading(jar);
  if (auto opened = reading.open(); !opened) return std::unexpected(std::move(opened).error());
  return reading.collect(names);
}

std::expected<std::string, CoreError> read_jar_entry(const fs::path& jar, std::string_view name) {
  auto entries = read_jar_entries(jar, {std::string(name)});
  if (!entries) return std::unexpected(std::move(entries).error());
  auto found = entries->find(name);
  if (found == entries->end()) return std::unexpected(missing_entry(jar));
  return std::move(found->second);
}

// The view points into `entries`, which must outlive it and keep that entry unchanged.
std::expected<std::string_view, CoreError> find_jar_entry(const JarEntries& entries, std::string_view name,
                                                          const fs::path& jar) {
  const auto found = entries.find(name);
  if (found == entries.end()) return std::unexpected(missing_entry(jar));
  return found->second;
}

}  // namespace qm::core
