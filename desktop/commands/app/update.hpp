#pragma once
// self_update_check and self_update_install: whether the download server offers a newer launcher,
// and putting it in place, through its installer for the installed build or by swapping the
// executable for the portable one.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/events.hpp"
#include "core/json/json.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"
#include "desktop/updater/updater.hpp"

namespace qm::desktop {

// The update found by the last successful check, kept until an install takes it.
class PendingUpdate {
 public:
  // Replaces whatever the slot holds; also how a failed install puts its update back.
  void store(AvailableUpdate update);
  // Leaves the slot empty.
  std::optional<AvailableUpdate> take();

 private:
  std::mutex mutex_;  // held only to move a value in or out, never across a download
  std::optional<AvailableUpdate> update_;
};

struct UpdateOffer {
  std::string current;
  std::string version;
  std::optional<std::string> notes;  // none when absent or only white space
  bool can_install = false;
  std::string download_url;  // the website's portable build, for an offer that cannot be installed
};

constexpr auto describe(json::Tag<UpdateOffer>) {
  return json::record<UpdateOffer>("UpdateOffer", json::required("current", &UpdateOffer::current),
                                   json::required("version", &UpdateOffer::version),
                                   json::optional("notes", &UpdateOffer::notes),
                                   json::required("canInstall", &UpdateOffer::can_install),
                                   json::required("downloadUrl", &UpdateOffer::download_url));
}

namespace self_update_event {
struct Progress {
  std::uint64_t downloaded = 0;        // bytes of this download received so far
  std::optional<std::uint64_t> total;  // its Content-Length, when the server sent a valid one
  bool operator==(const Progress&) const = default;
};
// Sent once the last byte has arrived, before the signature is checked.
struct Installing {
  bool operator==(const Installing&) const = default;
};
}  // namespace self_update_event

using SelfUpdateEvent = std::variant<self_update_event::Progress, self_update_event::Installing>;

// {"event":"progress","data":{"downloaded":D,"total":T}} or {"event":"installing"}.
std::string self_update_event_json(const SelfUpdateEvent& event);
// A channel the page has closed is no reason to stop the install.
void send_self_update_event(core::EventChannel& channel, const SelfUpdateEvent& event);

using ExecutablePath = std::function<std::expected<std::filesystem::path, std::error_code>()>;

struct SelfUpdateSetup {
  UpdaterConfig updater;
  std::string portable_download_url;
  ExecutablePath executable_path;  // the running launcher's file
  std::shared_ptr<AppControl> app;
};

// The build settings' endpoint, key and portable address, and the running executable.
SelfUpdateSetup default_self_update_setup(std::string package_version, std::shared_ptr<AppControl> app);

// An "uninstall.exe" file beside the executable marks the installed build; a folder of that name,
// or an executable whose place cannot be read, counts as portable.
bool is_installed_build(const ExecutablePath& executable_path);

// Code "update" with the facility's text.
CommandError update_error(const UpdaterError& error);

// Null without a check when the update-signing key is empty, and when nothing newer is offered (the
// slot then keeps what it holds). An offer replaces the slot's update. The proxy is the start-up
// choice; a manual proxy that is not http or https is ignored with a warning.
CommandResult<std::optional<UpdateOffer>> self_update_check(const AppState& state, PendingUpdate& pending,
                                                            const SelfUpdateSetup& setup);

// Refused with "busy" while a game runs. Takes the slot's update, downloads it with progress events
// and hands over to the new build; the update goes back into the slot when the download, its
// signature, the installer or the file swap fails, so that the user can retry without a new check.
CommandResult<void> self_update_install(const AppState& state, PendingUpdate& pending, core::EventChannel& events,
                                        const SelfUpdateSetup& setup);

// self_update_check, self_update_install.
std::vector<Command> update_commands(std::shared_ptr<AppState> state, std::shared_ptr<PendingUpdate> pending,
                                     std::shared_ptr<const SelfUpdateSetup> setup);

}  // namespace qm::desktop
