/*
 * Reads one jar entry by entry with libarchive and writes the wanted entries below the natives
 * folder. NativeUnpacking holds the state of one run: run opens the source, attaches it to a
 * reader, then passes each header to take_entry until the archive ends. take_entry filters, lets
 * target_of choose the destination and only then reads the data, which must happen before the next
 * header is requested. An error leaves the loop at once and keeps the files already written.
 */
#include "core/launch/natives_unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "core/fs.hpp"
#include "core/text/sha1.hpp"
#include "core/archive/source.hpp"
#include "core/archive/entry_guard.hpp"
#include "core/paths.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

// A plain, case-sensitive prefix match: "META-INF/" drops "META-INF/MANIFEST.MF", and an empty
// prefix would drop every entry.
bool is_excluded(std::string_view name, const std::vector<std::string>& exclude) {
  return std::ranges::any_of(exclude, [&](const std::string& prefix) { return name.starts_with(prefix); });
}

// Lowering first lets "LWJGL.DLL" match; a versioned name such as "libfoo.so.1" does not end in
// ".so" and is left out.
bool is_native_library(std::string_view file_name) {
  constexpr std::array<std::string_view, 4> endings = {".dll", ".so", ".dylib", ".jnilib"};
  const std::string lower = ascii_lower(file_name);
  return std::ranges::any_of(endings, [&](std::string_view ending) { return lower.ends_with(ending); });
}

class NativeUnpacking {
 public:
  NativeUnpacking(const NativeArchive& archive, fs::path folder)
      : archive_(archive), folder_(std::move(folder)) {}

  std::expected<void, CoreError> run() {
    source_ = std::make_unique<ArchiveSource>(archive_.jar);
    if (!source_->is_open()) return std::unexpected(io_error(archive_.jar, source_->open_error()));
    if (auto opened = open_reader(); !opened) return opened;
    for (;;) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(reader_.get(), &entry);
      if (status == ARCHIVE_EOF) return {};
      // A libarchive warning also fails the jar, since only ARCHIVE_OK passes.
      if (status != ARCHIVE_OK) return std::unexpected(library_failure());
      if (auto written = take_entry(entry); !written) return written;
    }
  }

 private:
  std::expected<void, CoreError> open_reader() {
    reader_.reset(archive_read_new());
    if (!reader_) return std::unexpected(bad_archive("out of memory"));
    archive_read_support_format_zip_seekable(reader_.get());
    source_->attach(reader_.get(), true);
    if (archive_read_open1(reader_.get()) != ARCHIVE_OK) return std::unexpected(library_failure());
    return {};
  }

  std::expected<void, CoreError> take_entry(archive_entry* entry) {
    const auto name = archive_entry_name(entry);
    // These entries are skipped before their path is checked, so an excluded entry with a bad path
    // does not fail the jar. Links are different: their path is checked first.
    if (archive_entry_filetype(entry) == AE_IFDIR || is_excluded(name, archive_.exclude)) return {};
    auto target = target_of(name);
    if (!target) return std::unexpected(bad_archive(std::move(target).error()));
    // Links and devices have no place among native libraries.
    if (archive_entry_filetype(entry) != AE_IFREG || target->empty()) return {};
    auto bytes = read_data();
    if (!bytes) return std::unexpected(std::move(bytes).error());
    return replace_file(*target, *bytes, Durability::cached);
  }

  // The file the entry becomes, empty when the layout leaves it out.
  std::expected<fs::path, std::string> target_of(std::string_view name) const {
    auto names = parse_entry_path(name);
    if (!names) return std::unexpected(std::move(names).error());
    if (names->empty()) return fs::path();
    for (const auto& part : *names) {
      if (!check_path_component(part)) {
        return std::unexpected(fmt::format("entry \"{}\" has a name the natives folder cannot hold", name));
      }
    }
    // For "windows/x64/org/lwjgl/lwjgl.dll" only "lwjgl.dll" is kept, directly in the folder;
    // equal file names from different folders therefore share one target.
    if (archive_.layout == NativeLayout::library_files) {
      return is_native_library(names->back()) ? folder_ / platform::utf8_path(names->back()) : fs::path();
    }
    fs::path target = folder_;
    for (const auto& part : *names) target /= platform::utf8_path(part);
    return target;
  }

  // Gathers the whole entry in memory, so a read error leaves its target untouched. An entry of
  // 150,000 bytes arrives as two full blocks of 65,536 and one of 18,928, then 0 ends the loop.
  std::expected<std::string, CoreError> read_data() {
    std::string bytes;
    std::array<char, 64 * 1024> block{};
    for (;;) {
      const auto got = archive_read_data(reader_.get(), block.data(), block.size());
      if (got == 0) return bytes;
      if (got < 0) return std::unexpected(library_failure());
      bytes.append(block.data(), static_cast<std::size_t>(got));
    }
  }

  CoreError bad_archive(std::string reason) const { return err::BadArchive{archive_.jar, std::move(reason)}; }

  CoreError library_failure() const {
    return bad_archive(archive_error_text(reader_.get()));
  }

  // Borrowed: the caller's archive must live until run returns.
  const NativeArchive& archive_;
  fs::path folder_;
  std::unique_ptr<ArchiveSource> source_;  // outlives the reader that calls into it
  // Members are destroyed in reverse order, so the reader, declared last, goes before source_.
  ArchiveReader reader_;
};

}  // namespace

std::expected<void, CoreError> unpack_native_archive(const NativeArchive& archive, const fs::path& folder) {
  return NativeUnpacking(archive, folder).run();
}

}  // namespace qm::core
