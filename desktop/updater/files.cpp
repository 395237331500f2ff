#include "desktop/updater/files.hpp"

#include <system_error>

namespace qm::desktop {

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
