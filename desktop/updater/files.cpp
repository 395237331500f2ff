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

void allow_running(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add,
                               ignored);
}

}  // namespace qm::desktop
