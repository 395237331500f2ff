/*
 * Unpacks an archive in one pass: a libarchive reader yields entries, the guard turns each stored
 * name into path parts, and a libarchive disk writer creates them. run() keeps a fixed order:
 * source, reader and writer are opened, entries are placed and written one by one, and the writer
 * is closed last. Placing rewrites the path inside the entry object itself, so the writer sees the
 * target below the folder instead of the stored name. The first failure ends the run, and entries
 * written before it stay on disk. Once the source is open, failures go through failure(), where
 * the archive kind picks the error type.
 */
#include "core/archive/extract.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <type_traits>

#include "core/archive/error.hpp"
#include "core/archive/source.hpp"
#include "core/archive/entry_guard.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using DiskPtr = std::unique_ptr<archive, WriterFree>;

// Appends one part at a time, decoding each as UTF-8, so the platform's own separator and
// character type are used. An empty list gives the folder itself.
fs::path below(const fs::path& folder, const EntryPath& names) {
  fs::path path = folder;
  for (const auto& name : names) path /= platform::utf8_path(name);
  return path;
}

// Hands the path over in its own character type: narrow on POSIX, wide on Windows.
using NarrowSetter = void (*)(archive_entry*, const char*);
using WideSetter = void (*)(archive_entry*, const wchar_t*);
template <class Char>
void set_entry_path(archive_entry* entry, const Char* path, NarrowSetter narrow, WideSetter wide) {
  // The choice has to be made at compile time: each setter accepts one pointer type, so the branch
  // for the other type would not compile.
  if constexpr (std::is_same_v<Char, wchar_t>) {
    wide(entry, path);
  } else {
    narrow(entry, path);
  }
}

void set_pathname(archive_entry* entry, const fs::path& path) {
  set_entry_path(entry, path.c_str(), &archive_entry_copy_pathname, &archive_entry_copy_pathname_w);
}

void set_hardlink(archive_entry* entry, const fs::path& path) {
  set_entry_path(entry, path.c_str(), &archive_entry_copy_hardlink, &archive_entry_copy_hardlink_w);
}

// libarchive returns null when the target cannot be expressed in the current locale; the UTF-8
// form is then tried. The result can still be null, and it points into the entry.
const char* symlink_of(archive_entry* entry) {
  const char* target = archive_entry_symlink(entry);
  return target != nullptr ? target : archive_entry_symlink_utf8(entry);
}

std::string link_refused(std::string_view path, std::string_view target) {
  return fmt::format("link \"{}\" to \"{}\" refused: runtimes for this system hold no links", path, target);
}

// Carries both forms of an error because the archive kind is applied later: failure() uses the
// text for ZIP and the code for tar.gz.
struct Refusal {
  std::string reason;
  ArchiveFault fault = ArchiveFault::entry_refused;
};

class Extraction {
 public:
  Extraction(fs::path archive, fs::path folder, ArchiveKind kind, LinkEntries links)
      : archive_(std::move(archive)), folder_(std::move(folder)), kind_(kind), links_(links) {}

  // Meant for one call per object, since the reader and writer are consumed by the pass.
  std::expected<void, CoreError> run() {
    source_ = std::make_unique<ArchiveSource>(archive_);
    if (!source_->is_open()) return std::unexpected(io_error(archive_, source_->open_error()));
    if (auto opened = open_reader(); !opened) return opened;
    if (auto opened = open_writer(); !opened) return opened;
    for (;;) {
      archive_entry* entry = nullptr;
      // Asking for the next header also skips whatever data of the previous entry was not read,
      // which is what makes the `continue` for a skipped entry work.
      const int status = archive_read_next_header(reader_.get(), &entry);
      // ARCHIVE_EOF is not ARCHIVE_OK, so it must be tested before the failure check or each
      // archive would end in an error.
      if (status == ARCHIVE_EOF) break;
      // Reading is strict: even a warning about a header stops the run. The writer's calls below
      // tolerate warnings.
      if (status != ARCHIVE_OK) return std::unexpected(library_failure(reader_.get()));
      auto placed = place_entry(entry);
      if (!placed) return std::unexpected(refusal(std::move(placed).error()));
      if (!*placed) continue;
      if (auto written = write_entry(entry); !written) return written;
    }
    // The disk writer postpones some directory attributes until it is closed, so a failure can
    // still surface here; the destructor would drop it. ARCHIVE_WARN is -20, so a warning passes
    // while ARCHIVE_FAILED (-25) and ARCHIVE_FATAL (-30) do not.
    if (archive_write_close(writer_.get()) < ARCHIVE_WARN) {
      return std::unexpected(library_failure(writer_.get()));
    }
    return {};
  }

 private:
  std::expected<void, CoreError> open_reader() {
    reader_.reset(archive_read_new());
    if (!reader_) return std::unexpected(out_of_memory());
    archive* a = reader_.get();
    if (kind_ == ArchiveKind::zip) {
      // The seekable reader trusts the central directory, as ZIP tools do.
      archive_read_support_format_zip_seekable(a);
    } else {
      // Only gzip and tar are enabled, so data in another compression or format is reported as a
      // failure instead of being unpacked.
      archive_read_support_filter_gzip(a);
      archive_read_support_format_tar(a);
    }
    // The callbacks must be in place before the open call, which already reads through them. ZIP
    // needs seeking because its central directory sits at the end of the file.
    source_->attach(a, kind_ == ArchiveKind::zip);
    if (archive_read_open1(a) != ARCHIVE_OK) return std::unexpected(library_failure(a));
    return {};
  }

  std::expected<void, CoreError> open_writer() {
    writer_.reset(archive_write_disk_new());
    if (!writer_) return std::unexpected(out_of_memory());
    // No flags means owner and times are not restored and existing files may be overwritten. Path
    // checks are not asked of libarchive either; they rest on the guard in place_entry().
    archive_write_disk_set_options(writer_.get(), 0);
    return {};
  }

  // Points the entry below the folder; false for the folder's own entry ("./"), which is skipped.
  std::expected<bool, Refusal> place_entry(archive_entry* entry) {
    const std::string name(archive_entry_name(entry));
    if (name.empty()) return std::unexpected(Refusal{"entry without a readable name"});
    const char* hardlink = archive_entry_hardlink(entry);
    // The hard link test comes first because a hard link entry may also carry a file type; such an
    // entry is handled as a hard link alone.
    const bool symlink = hardlink == nullptr && archive_entry_filetype(entry) == AE_IFLNK;
    const char* symlink_target = symlink ? symlink_of(entry) : nullptr;
    // Checked before the guard sees the entry, so with links refused the fault is link_refused
    // whatever the names are.
    if ((hardlink != nullptr || symlink) && links_ == LinkEntries::refused) {
      const char* target = hardlink != nullptr ? hardlink : symlink_target;
      return std::unexpected(
          Refusal{link_refused(name, target != nullptr ? target : ""), ArchiveFault::link_refused});
    }
    if (hardlink != nullptr) {
      auto link = guard_.admit_hardlink(name, hardlink);
      if (!link) return std::unexpected(Refusal{std::move(link).error()});
      // Both ends are moved below the folder: a hard link's target is named from the archive's
      // root, so left as stored it would be looked up from the working directory.
      set_pathname(entry, below(folder_, link->path));
      set_hardlink(entry, below(folder_, link->target));
      return true;
    }
    // A symbolic link's target goes to the guard but stays in the entry as stored, since the
    // system resolves it from the link's own place. An unreadable target is passed as empty text.
    auto names = symlink ? guard_.admit_symlink(name, symlink_target != nullptr ? symlink_target : "")
                         : guard_.admit_plain(name);
    if (!names) return std::unexpected(Refusal{std::move(names).error()});
    if (names->empty()) return false;
    set_pathname(entry, below(folder_, *names));
    return true;
  }

  // Expects an entry already placed. The writer needs header, data and finish in this order for
  // each entry; an entry without data reaches ARCHIVE_EOF at the first block.
  std::expected<void, CoreError> write_entry(archive_entry* entry) {
    if (archive_write_header(writer_.get(), entry) < ARCHIVE_WARN) {
      return std::unexpected(library_failure(writer_.get()));
    }
    for (;;) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      const int status = archive_read_data_block(reader_.get(), &block, &size, &offset);
      if (status == ARCHIVE_EOF) break;
      if (status != ARCHIVE_OK) return std::unexpected(library_failure(reader_.get()));
      // The offset is handed on because blocks of a sparse file may leave gaps between them.
      if (archive_write_data_block(writer_.get(), block, size, offset) < ARCHIVE_WARN) {
        return std::unexpected(library_failure(writer_.get()));
      }
    }
    if (archive_write_finish_entry(writer_.get()) < ARCHIVE_WARN) {
      return std::unexpected(library_failure(writer_.get()));
    }
    return {};
  }

  // BadArchive keeps the text and drops the code; Io keeps the code and drops the text. Callers
  // therefore supply both.
  CoreError failure(std::string text, std::error_code code) const {
    if (kind_ == ArchiveKind::zip) return err::BadArchive{archive_, std::move(text)};
    return io_error(archive_, code);
  }
  CoreError library_failure(archive* a) const {
    return failure(archive_error_text(a), archive_error_code(a));
  }
  CoreError out_of_memory() const {
    return failure("out of memory", std::make_error_code(std::errc::not_enough_memory));
  }
  CoreError refusal(Refusal refused) const { return failure(std::move(refused.reason), refused.fault); }

  fs::path archive_;
  fs::path folder_;
  ArchiveKind kind_;
  LinkEntries links_;
  EntryGuard guard_;
  std::unique_ptr<ArchiveSource> source_;  // outlives the reader that calls into it
  ArchiveReader reader_;
  DiskPtr writer_;
};

}  // namespace

std::expected<void, CoreError> extract_archive(const fs::path& archive, const fs::path& folder,
                                               ArchiveKind kind, LinkEntries links) {
  return Extraction(archive, folder, kind, links).run();
}

}  // namespace qm::core
