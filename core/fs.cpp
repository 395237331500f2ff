#include "core/fs.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include <fmt/format.h>

#include "platform/file.hpp"

namespace qm::core {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::error_code last_error() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

std::expected<std::optional<std::string>, CoreError> read_file_if_exists(const std::filesystem::path& path) {
  File file(platform::open_file(path, "rb"));
  if (!file) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(io_error(path, last_error()));
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    const auto n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (n < sizeof buffer) {
      // Reading a folder opens fine on Linux and fails here with EISDIR.
      if (std::ferror(file.get())) return std::unexpected(io_error(path, last_error()));
      break;
    }
  }
  return std::optional<std::string>(std::move(bytes));
}

std::filesystem::path unique_temp_path(const std::filesystem::path& target, std::string_view suffix) {
  // Seeded per thread from the system's entropy, so other threads and processes draw other names.
  thread_local std::mt19937_64 engine{(std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
  auto out = target;
  out += fmt::format(".{:016x}{}", engine(), suffix);
  return out;
}

std::expected<void, CoreError> replace_file(const std::filesystem::path& target, std::string_view bytes) {
  if (const auto folder = target.parent_path(); !folder.empty()) {
    if (auto made = create_folders(folder); !made) return made;
  }
  auto temporary = unique_temp_path(target);
  // "x" refuses a name that exists already: a collision draws again instead of sharing a file.
  File file(platform::open_file(temporary, "wbx"));
  for (int attempt = 0; !file && errno == EEXIST && attempt < 8; ++attempt) {
    temporary = unique_temp_path(target);
    file.reset(platform::open_file(temporary, "wbx"));
  }
  if (!file) return std::unexpected(io_error(temporary, last_error()));
  const auto fail = [&temporary](const std::filesystem::path& path, std::error_code error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return std::unexpected(io_error(path, error));
  };
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
    const auto error = last_error();
    file.reset();
    return fail(temporary, error);
  }
  if (std::fclose(file.release()) != 0) return fail(temporary, last_error());
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) return fail(target, ec);
  return {};
}

std::expected<void, CoreError> write_file_in_place(const std::filesystem::path& path, std::string_view bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(io_error(path, last_error()));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return std::unexpected(io_error(path, last_error()));
  return {};
}

std::expected<void, CoreError> create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(io_error(folder, error));
  return {};
}

std::string path_text(const std::filesystem::path& path) {
  // On Windows the "/" kept inside a joined library path becomes "\\" like every other separator.
  const auto utf8 = std::filesystem::path(path).make_preferred().u8string();
  return {reinterpret_cast<const char*>(utf8.data()), utf8.size()};
}

}  // namespace qm::core
