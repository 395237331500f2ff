/*
 * Reads and replaces whole files through C streams opened by the platform layer, and turns
 * failures into Io errors. Replacement goes through a freshly named temporary file that is
 * written, closed and then renamed over the target. Stream calls report only that they failed, so
 * the platform's last file error is cleared beforehand and read before another call can change it.
 */
#include "core/fs.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace {

// unique_ptr does not call its deleter on null, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Clearing first ensures that the file_exists tested by replace_file's retry loop comes from this
// open and not from an earlier call.
File open_fresh(const std::filesystem::path& path) {
  platform::clear_file_error();
  return File(platform::open_file(path, "wbx"));
}

}  // namespace

std::expected<std::optional<std::string>, CoreError> read_file_if_exists(const std::filesystem::path& path) {
  platform::clear_file_error();
  File file(platform::open_file(path, "rb"));
  if (!file) {
    const auto error = platform::last_file_error();
    // Only absence becomes an empty result; a file that exists but cannot be opened stays an
    // error, so callers do not mistake it for a missing one.
    if (error == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
    return std::unexpected(io_error(path, error));
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    const auto n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    // fread comes up short only at the end or on an error. A file of 70000 bytes takes reads of
    // 65536 and 4464; one of exactly 65536 needs a second read that returns 0.
    if (n < sizeof buffer) {
      // Reading a folder opens fine on Linux and fails here with EISDIR.
      if (std::ferror(file.get())) return std::unexpected(io_error(path, platform::last_file_error()));
      break;
    }
  }
  return std::optional<std::string>(std::move(bytes));
}

std::filesystem::path unique_temp_path(const std::filesystem::path& target, std::string_view suffix) {
  // Seeded per thread from the system's entropy, so other threads and processes draw other names.
  thread_local std::mt19937_64 engine{(std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
  auto out = target;
  // += extends the file name where /= would add a path component, so the temporary file stays in
  // the target's folder and the later rename does not cross file systems.
  out += fmt::format(".{:016x}{}", engine(), suffix);
  return out;
}

std::expected<void, CoreError> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                            Durability durability) {
  const auto folder = target.parent_path();
  if (!folder.empty()) {
    if (auto made = create_folders(folder); !made) return made;
  }
  auto temporary = unique_temp_path(target);
  // "x" refuses a name that exists already: a collision draws again instead of sharing a file.
  File file = open_fresh(temporary);
  // Up to eight further names are tried, and only for a collision; any other error leaves the loop
  // at once.
  for (int attempt = 0; !file && platform::last_file_error() == std::errc::file_exists && attempt < 8; ++attempt) {
    temporary = unique_temp_path(target);
    file = open_fresh(temporary);
  }
  if (!file) return std::unexpected(io_error(temporary, platform::last_file_error()));
  // Callers close the stream first, because Windows may refuse to remove an open file. The
  // removal's own error is dropped so that the original failure is the one reported.
  const auto fail = [&temporary](const std::filesystem::path& path, std::error_code error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return std::unexpected(io_error(path, error));
  };
  platform::clear_file_error();
  // fwrite may only fill the stream's buffer; the flush makes a full disk show up here, before the
  // target is touched.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
    const auto error = platform::last_file_error();
    file.reset();
    return fail(temporary, error);
  }
  // The contents must reach the disk before the rename, or a power loss could leave the target's
  // name on incomplete data.
  if (durability == Durability::flushed) {
    if (const auto error = platform::flush_to_disk(file.get())) {
      file.reset();
      return fail(temporary, error);
    }
  }
  platform::clear_file_error();
  // release() gives up ownership because fclose ends the stream even when it fails, and the
  // deleter must not close it again.
  if (std::fclose(file.release()) != 0) return fail(temporary, platform::last_file_error());
  if (const auto error = platform::replace_path(temporary, target)) return fail(target, error);
  if (durability == Durability::flushed) {
    // The file is in place; a folder that cannot be flushed is reported, the new file kept.
    if (const auto error = platform::flush_folder(folder)) {
      return std::unexpected(io_error(folder, error));
    }
  }
  return {};
}

std::expected<void, CoreError> rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (const auto error = platform::replace_path(from, to)) return std::unexpected(io_error(to, error));
  return {};
}

std::expected<void, CoreError> write_file_in_place(const std::filesystem::path& path, std::string_view bytes) {
  if (const auto error = platform::write_whole_file(path, bytes)) return std::unexpected(io_error(path, error));
  return {};
}

std::expected<void, CoreError> create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(io_error(folder, error));
  return {};
}

// make_preferred changes the path it is called on, hence the copy.
std::string path_text(const std::filesystem::path& path) {
  // On Windows the "/" kept inside a joined library path becomes "\\" like every other separator.
  return platform::path_utf8(std::filesystem::path(path).make_preferred());
}

}  // namespace qm::core
