#include "desktop/updater/files.hpp"

#include <system_error>

namespace qm::desktop {

void allow_running(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add,
                               ignored);
}

}  // namespace qm::desktop
