#include "core/fs.hpp"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>

namespace qm::core {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::error_code last_error() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

std::expected<std::optional<std::string>, CoreError> read_file_if_exists(const std::filesystem::path& path) {
  File file(std::fopen(path.c_str(), "rb"));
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

std::expected<void, CoreError> replace_file(const std::filesystem::path& target,
                                            const std::filesystem::path& temporary,
                                            std::string_view bytes) {
  if (const auto folder = target.parent_path(); !folder.empty()) {
    if (auto made = create_folders(folder); !made) return made;
  }
  std::error_code ec;
  {
    File file(std::fopen(temporary.c_str(), "wb"));
    if (!file) return std::unexpected(io_error(temporary, last_error()));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0) {
      return std::unexpected(io_error(temporary, last_error()));
    }
    if (std::fclose(file.release()) != 0) return std::unexpected(io_error(temporary, last_error()));
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) return std::unexpected(io_error(target, ec));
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

std::filesystem::path part_path(const std::filesystem::path& path) {
  auto out = path;
  out += ".part";
  return out;
}

}  // namespace qm::core
