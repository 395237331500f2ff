#include "desktop/updater/files.hpp"

#include <cerrno>
#include <fstream>

namespace qm::desktop {

namespace {

// The stream keeps no code of its own; errno holds the system's reason after a failed open or write.
std::error_code last_error() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

std::error_code write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return last_error();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return last_error();
  return {};
}

std::error_code move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code renamed;
  std::filesystem::rename(from, to, renamed);
  if (!renamed) return {};
  std::error_code copied;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, copied);
  if (copied) return renamed;
  std::filesystem::remove(from, copied);
  return {};
}

void allow_running(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add,
                               ignored);
}

}  // namespace qm::desktop
