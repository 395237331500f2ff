/*
 * Asks the API which launcher versions it accepts and ranks the running one against them. The
 * comparison is a pure function of three version texts, while launcher_update makes the request
 * and records the verdict in the shared AppState. The server check is a plain call passed through.
 */
#include "desktop/commands/app/status.hpp"

#include "api/client/request.hpp"
#include "desktop/dispatcher/bind.hpp"

namespace qm::desktop {

LauncherStatus launcher_status(std::string_view current, const LauncherVersion& versions) {
  const auto running = parse_launcher_version(current);
  // A running version that cannot be parsed counts as up to date, so it never sets the too-old
  // flag.
  if (!running) return LauncherStatus::up_to_date;
  // The minimum is tested first because a version below it is usually below the latest too. With
  // minimum 1.3.0 and latest 1.4.0, version 1.2.0 is too old, 1.3.0 gets update_available and
  // 1.4.0 is up to date. A minimum that does not parse is skipped.
  if (const auto min = parse_launcher_version(versions.min_version); min && *running < *min) {
    return LauncherStatus::too_old;
  }
  if (const auto latest = parse_launcher_version(versions.latest_version); latest && *running < *latest) {
    return LauncherStatus::update_available;
  }
  return LauncherStatus::up_to_date;
}

CommandResult<LauncherUpdateStatus> launcher_update(AppState& state, std::string_view current_version) {
  auto versions = api::request_json<LauncherVersion>(*state.api, api::Method::get, "/launcher/version",
                                                     std::nullopt, std::nullopt);
  if (!versions) return std::unexpected(command_error_from_api(std::move(versions).error()));
  const LauncherStatus status = launcher_status(current_version, *versions);
  // Writes false as well as true, so a later check that passes clears an earlier verdict. The
  // previous value is not needed.
  state.launcher_too_old.exchange(status == LauncherStatus::too_old);
  return LauncherUpdateStatus{status, std::string(current_version), std::move(versions->latest_version),
                              std::move(versions->min_version)};
}

api::ApiHealth server_status(const AppState& state) { return api::server_status(*state.api); }

std::vector<Command> status_commands(const std::shared_ptr<AppState>& state, std::string package_version) {
  return {
      command("launcher_update", Runs::on_pool,
              [state, package_version = std::move(package_version)](const CommandEnv&) {
                return launcher_update(*state, package_version);
              }),
      command("server_status", Runs::on_pool, [state](const CommandEnv&) { return server_status(*state); }),
  };
}

}  // namespace qm::desktop
