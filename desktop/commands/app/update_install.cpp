/*
 * Installs the pending update by one of two routes. The update is taken from its slot and moved
 * into the chosen route, which then owns it and decides on each failure whether to put it back.
 * Both routes download with progress events first. The installed build then runs the installer and
 * restarts, while the portable build swaps its own executable, starts the new file and exits.
 */
#include <fmt/format.h>

#include "core/log/log.hpp"
#include "desktop/commands/app/update.hpp"
#include "desktop/updater/files.hpp"
#include "desktop/updater/portable.hpp"
#include "desktop/updater/swap.hpp"
#include "platform/process/process.hpp"
#include "platform/utf8_path.hpp"

namespace qm::desktop {

namespace {

constexpr std::string_view no_pending_update = "no update to install; check again";
constexpr std::string_view no_portable_build =
    "this release has no signed portable build; download it from the website";

// One counter per download, sent with every piece; "installing" once the body is complete.
DownloadProgress progress_events(core::EventChannel& events) {
  // Copies of the callback share this one count, so pieces of 1000 and 500 bytes report 1000 and
  // then 1500. The channel is captured by reference and must outlive the download.
  auto downloaded = std::make_shared<std::uint64_t>(0);
  return DownloadProgress{
      .on_piece =
          [&events, downloaded](std::size_t piece, std::optional<std::uint64_t> total) {
            *downloaded += piece;
            send_self_update_event(events, self_update_event::Progress{*downloaded, total});
          },
      .on_complete = [&events] { send_self_update_event(events, self_update_event::Installing{}); },
  };
}

CommandError replace_error(const std::error_code& error) {
  return CommandError{"update", "could not replace the launcher file: " + error.message()};
}

CommandResult<void> install_with_installer(PendingUpdate& pending, core::EventChannel& events,
                                           const SelfUpdateSetup& setup, AvailableUpdate update) {
  // Finding the place for the file comes first, so a failure here costs no download.
  const auto target = installer_path();
  if (!target) {
    pending.store(std::move(update));
    return std::unexpected(update_error(target.error()));
  }
  auto installer = download_update(update, progress_events(events), *target);
  if (!installer) {
    // The download was given the update without a move, so it is still whole and can go back for a
    // retry.
    pending.store(std::move(update));
    return std::unexpected(update_error(installer.error()));
  }
  // The downloaded file is given up here even if the installation fails, so a retry downloads it
  // again.
  if (auto installed = install_update(update, std::move(*installer), *setup.app); !installed) {
    pending.store(std::move(update));
    return std::unexpected(update_error(installed.error()));
  }
  log::info(updater_log_target, "update installed, restarting", {});
  // Reached only after a successful installation, since every failure above has returned with the
  // launcher still running.
  setup.app->restart();
  return {};
}

CommandResult<void> install_portable(PendingUpdate& pending, core::EventChannel& events,
                                     const SelfUpdateSetup& setup, AvailableUpdate update) {
  const auto portable = portable_update(update);
  // The update is not put back here: a retry would find the same release without a portable build,
  // so the user has to check again.
  if (!portable) return std::unexpected(launcher_error(no_portable_build));
  const auto staging = portable_download_path();
  if (!staging) {
    pending.store(std::move(update));
    return std::unexpected(update_error(staging.error()));
  }
  // Downloaded before the executable is looked for, so the page has seen "installing" either way.
  auto new_build = download_update(*portable, progress_events(events), *staging);
  if (!new_build) {
    pending.store(std::move(update));
    return std::unexpected(update_error(new_build.error()));
  }
  const auto executable = setup.executable_path();
  if (!executable) {
    pending.store(std::move(update));
    return std::unexpected(replace_error(executable.error()));
  }
  const SwapPaths paths = swap_paths(*executable);
  // replace_executable decides when and where the new file goes. This callback only moves the
  // finished download to the path it is given.
  const auto place = [&](const std::filesystem::path& at) { return move_file(new_build->path(), at); };
  if (auto swapped = replace_executable(paths, place); !swapped) {
    pending.store(std::move(update));
    return std::unexpected(replace_error(swapped.error()));
  }
  log::info(updater_log_target, "portable update installed, restarting", {{"path", platform::path_utf8(*executable)}});
  auto started = platform::start_process(platform::Command{.program = *executable});
  // The new file is already in place, so the update does not go back into the slot. This process
  // keeps running, which lets the page show the message.
  if (!started) {
    return std::unexpected(CommandError{
        "update",
        fmt::format("updated, but could not start it: {}; start Quillmarsh again", started.error().text())});
  }
  started->release();
  // Exit is requested only once the new process has started, so a failed start never leaves the
  // user without a launcher.
  setup.app->exit(0);
  return {};
}

}  // namespace

CommandResult<void> self_update_install(const AppState& state, PendingUpdate& pending, core::EventChannel& events,
                                        const SelfUpdateSetup& setup) {
  // Tested before the slot is emptied, so a refusal during a game keeps the update for later.
  if (state.game_running.load()) {
    return std::unexpected(CommandError{"busy", "close the game before updating the launcher"});
  }
  // Taking the update also settles two installs started together: one gets it, and the other finds
  // the slot empty and is told to check again.
  auto update = pending.take();
  if (!update) return std::unexpected(launcher_error(no_pending_update));
  // The same test that self_update_check uses for its offer, made afresh at install time.
  if (is_installed_build(setup.executable_path)) {
    return install_with_installer(pending, events, setup, std::move(*update));
  }
  return install_portable(pending, events, setup, std::move(*update));
}

}  // namespace qm::desktop
