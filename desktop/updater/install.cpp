#include <fmt/format.h>

#include "desktop/updater/updater.hpp"
#include "desktop/updater/files.hpp"
#include "platform/process.hpp"

namespace qm::desktop {

namespace {

constexpr std::string_view installer_name = "Quillmarsh-update-setup.exe";

std::expected<std::filesystem::path, UpdaterError> write_installer(std::string_view installer) {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) return std::unexpected(UpdaterError{"could not find the temporary folder: " + error.message()});
  const auto path = folder / installer_name;
  if (const auto written = write_file_bytes(path, installer)) {
    return std::unexpected(UpdaterError{fmt::format("could not write the installer: {}", written.message())});
  }
  allow_running(path);
  return path;
}

}  // namespace

std::expected<void, UpdaterError> install_update(const AvailableUpdate& update, std::string_view installer,
                                                 AppControl& app) {
  if (!update.session) return std::unexpected(UpdaterError{"the update was not offered by a check"});
  const UpdaterConfig& config = update.session->config;
  if (config.target.os != "windows") {
    return std::unexpected(UpdaterError{"only the Windows build is updated by an installer"});
  }
  const auto path = write_installer(installer);
  if (!path) return std::unexpected(path.error());
  auto child = platform::start_process(platform::Command{.program = *path, .args = config.installer_args});
  if (!child) {
    return std::unexpected(UpdaterError{fmt::format("could not start the installer: {}", child.error().text())});
  }
  child->release();
  // The installer replaces this executable, so the launcher must be gone before it gets there.
  app.end_process(0);
  return {};
}

}  // namespace qm::desktop
