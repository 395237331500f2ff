#include <fmt/format.h>

#include "desktop/updater/updater.hpp"
#include "desktop/updater/files.hpp"
#include "platform/process/process.hpp"

namespace qm::desktop {

namespace {

constexpr std::string_view installer_name = "Quillmarsh-update-setup.exe";
constexpr std::string_view portable_name = "Quillmarsh-update-portable.exe";

std::expected<std::filesystem::path, UpdaterError> in_temp_folder(std::string_view name) {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) return std::unexpected(UpdaterError{"could not find the temporary folder: " + error.message()});
  return folder / name;
}

}  // namespace

std::expected<std::filesystem::path, UpdaterError> installer_path() { return in_temp_folder(installer_name); }

std::expected<std::filesystem::path, UpdaterError> portable_download_path() { return in_temp_folder(portable_name); }

std::expected<void, UpdaterError> install_update(const AvailableUpdate& update, core::StagedFile installer,
                                                 AppControl& app) {
  if (!update.session) return std::unexpected(UpdaterError{"the update was not offered by a check"});
  const UpdaterConfig& config = update.session->config;
  if (config.target.os != "windows") {
    return std::unexpected(UpdaterError{"only the Windows build is updated by an installer"});
  }
  if (auto placed = installer.place(); !placed) {
    const auto* io = placed.error().get<core::err::Io>();
    return std::unexpected(UpdaterError{fmt::format("could not write the installer: {}",
                                                    io ? io->error.message() : placed.error().message())});
  }
  allow_running(installer.target());
  auto child = platform::start_process(platform::Command{.program = installer.target(), .args = config.installer_args});
  if (!child) {
    return std::unexpected(UpdaterError{fmt::format("could not start the installer: {}", child.error().text())});
  }
  child->release();
  // The installer replaces this executable, so the launcher must be gone before it gets there.
  app.end_process(0);
  return {};
}

}  // namespace qm::desktop
