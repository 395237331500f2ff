/*
 * Holds what the self-update check and install share: the slot for the found update, the JSON for
 * progress events, the set-up and the test for an installed build. The check stores an update in
 * the slot and the install takes it out, and a mutex guards both because the commands run on pool
 * threads. Progress events go from variant to JSON text to the caller's channel.
 */
#include "desktop/commands/app/update.hpp"

#include "core/json/writer.hpp"
#include "desktop/dispatcher/bind.hpp"
#include "platform/folders.hpp"
#include "qm/build_settings.hpp"

namespace qm::desktop {

namespace {

void write_event(json::Writer& out, const self_update_event::Progress& progress) {
  out.key("event");
  out.string("progress");
  out.key("data");
  out.begin_object();
  out.key("downloaded");
  out.integer(progress.downloaded);
  out.key("total");
  // An unknown size is written as null, not left out: 4096 bytes without a total give
  // {"downloaded":4096,"total":null}.
  if (progress.total) {
    out.integer(*progress.total);
  } else {
    out.null();
  }
  out.end_object();
}

void write_event(json::Writer& out, const self_update_event::Installing&) {
  out.key("event");
  out.string("installing");
}

}  // namespace

void PendingUpdate::store(AvailableUpdate update) {
  const std::lock_guard lock(mutex_);
  update_ = std::move(update);
}

std::optional<AvailableUpdate> PendingUpdate::take() {
  const std::lock_guard lock(mutex_);
  // The exchange also empties the slot. Moving out of the optional alone would leave it engaged
  // with a moved-from update, which a second take would then return.
  return std::exchange(update_, std::nullopt);
}

std::string self_update_event_json(const SelfUpdateEvent& event) {
  json::Writer out;
  out.begin_object();
  // The overloads write only members, so the braces of the outer object belong here. A new event
  // type needs its own write_event, or this visit does not compile.
  std::visit([&](const auto& e) { write_event(out, e); }, event);
  out.end_object();
  return out.take();
}

void send_self_update_event(core::EventChannel& channel, const SelfUpdateEvent& event) {
  (void)channel.send(self_update_event_json(event));
}

SelfUpdateSetup default_self_update_setup(std::string package_version, std::shared_ptr<AppControl> app) {
  // The executable's path is stored as a function and looked up when it is needed, not when the
  // set-up is made.
  return SelfUpdateSetup{.updater = default_updater_config(std::move(package_version)),
                         .portable_download_url = build::update_portable_url,
                         .executable_path = platform::executable_path,
                         .app = std::move(app)};
}

bool is_installed_build(const ExecutablePath& executable_path) {
  const auto executable = executable_path();
  // A bare file name has no folder in which to look for the uninstaller.
  if (!executable || !executable->has_parent_path()) return false;
  std::error_code error;
  // This overload reports trouble through `error` instead of throwing. The code is not read,
  // because a failed lookup already yields false.
  return std::filesystem::is_regular_file(executable->parent_path() / "uninstall.exe", error);
}

CommandError update_error(const UpdaterError& error) { return CommandError{"update", error.message}; }

std::vector<Command> update_commands(std::shared_ptr<AppState> state, std::shared_ptr<PendingUpdate> pending,
                                     std::shared_ptr<const SelfUpdateSetup> setup) {
  // Both handlers share one PendingUpdate, which is how the install finds what the check stored.
  return {
      command("self_update_check", Runs::on_pool,
              [state, pending, setup](const CommandEnv&) { return self_update_check(*state, *pending, *setup); }),
      command(
          "self_update_install", Runs::on_pool,
          [state, pending, setup](const CommandEnv&, core::EventChannel& events) {
            return self_update_install(*state, *pending, events, *setup);
          },
          events_arg()),
  };
}

}  // namespace qm::desktop
