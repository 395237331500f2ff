#pragma once
// How the launcher stands with the community's servers: whether the API answers (server_status)
// and whether this launcher is still new enough to play (launcher_update).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/health.hpp"
#include "core/json/json.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"
#include "desktop/updater/version.hpp"

namespace qm::desktop {

// The API's answer to "/launcher/version".
struct LauncherVersion {
  std::string min_version;  // the oldest version still accepted for play
  std::string latest_version;
};

constexpr auto describe(json::Tag<LauncherVersion>) {
  return json::record<LauncherVersion>("LauncherVersion",
                                       json::required("min_version", &LauncherVersion::min_version),
                                       json::required("latest_version", &LauncherVersion::latest_version));
}

enum class LauncherStatus : std::uint8_t { up_to_date, update_available, too_old };

constexpr auto describe(json::Tag<LauncherStatus>) {
  return json::enumeration<LauncherStatus>({{"upToDate", LauncherStatus::up_to_date},
                                            {"updateAvailable", LauncherStatus::update_available},
                                            {"tooOld", LauncherStatus::too_old}});
}

struct LauncherUpdateStatus {
  LauncherStatus status = LauncherStatus::up_to_date;
  std::string current;
  std::string latest;  // as the API sent them
  std::string min;

  bool operator==(const LauncherUpdateStatus&) const = default;
};

constexpr auto describe(json::Tag<LauncherUpdateStatus>) {
  return json::record<LauncherUpdateStatus>(
      "LauncherUpdateStatus", json::required("status", &LauncherUpdateStatus::status),
      json::required("current", &LauncherUpdateStatus::current),
      json::required("latest", &LauncherUpdateStatus::latest), json::required("min", &LauncherUpdateStatus::min));
}

// Up to date unless a version parses and the current one lies below it: the minimum first, then
// the latest.
LauncherStatus launcher_status(std::string_view current, const LauncherVersion& versions);

// Asks the API without a token and, after a successful answer only, records whether the launcher
// is too old; a failed check leaves the flag as it was.
CommandResult<LauncherUpdateStatus> launcher_update(AppState& state, std::string_view current_version);

// Never fails: an unreachable API is state "offline".
api::ApiHealth server_status(const AppState& state);

// launcher_update (comparing `package_version`, the application's own), server_status.
std::vector<Command> status_commands(const std::shared_ptr<AppState>& state, std::string package_version);

}  // namespace qm::desktop
