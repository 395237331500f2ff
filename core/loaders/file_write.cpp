/*
 * Writes whole files through a stream and creates folders, turning failures into Io errors that
 * carry the path.
 */
#include "core/loaders/file_write.hpp"

#include <cerrno>
#include <fstream>

namespace qm::core {

namespace {

// Falls back to EIO, because an error code of 0 would read as success.
std::error_code last_error() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

std::expected<void, CoreError> write_file_in_place(const std::filesystem::path& path, std::string_view bytes) {
  // Cleared so that an older errno is not reported for this file.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(io_error(path, last_error()));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show only now; the stream is therefore checked
  // afterwards.
  out.close();
  if (!out) return std::unexpected(io_error(path, last_error()));
  return {};
}

std::expected<void, CoreError> create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  // A folder that already exists is not an error.
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(io_error(folder, error));
  return {};
}

}  // namespace qm::core
