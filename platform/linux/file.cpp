/*
 * Wraps the C and POSIX file calls so that their failures come back as error codes. The functions
 * that report through errno set it to 0 before the call and read it straight after. A caller who
 * reads or writes the FILE* from open_file itself gets the same by calling clear_file_error before
 * and last_file_error after.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qm::platform {

namespace {

// A failure that left errno at 0 becomes EIO, since a code of 0 would read as success.
std::error_code errno_code() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

void clear_file_error() { errno = 0; }

std::error_code last_file_error() { return errno_code(); }

std::error_code flush_to_disk(std::FILE* file) {
  errno = 0;
  // fflush must come first: fsync does not see bytes still in the stdio buffer.
  if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) return errno_code();
  return {};
}

std::error_code flush_folder(const std::filesystem::path& folder) {
  errno = 0;
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_code();
  const int synced = ::fsync(fd);
  // Taken before the close, which may overwrite errno.
  const auto error = synced != 0 ? errno_code() : std::error_code();
  ::close(fd);
  return error;
}

std::expected<EntryKind, std::error_code> entry_kind(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  // A missing path can set error too, so it is tested before error.
  if (status.type() == std::filesystem::file_type::not_found) return EntryKind::none;
  if (error) return std::unexpected(error);
  if (std::filesystem::is_symlink(status)) return EntryKind::link;
  return std::filesystem::is_directory(status) ? EntryKind::folder : EntryKind::file;
}

std::error_code remove_tree(const std::filesystem::path& path) {
  // remove_all never follows a link on Linux.
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return error;
}

std::error_code replace_path(const std::filesystem::path& from, const std::filesystem::path& to) {
  errno = 0;
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno_code();
  return {};
}

}  // namespace qm::platform
