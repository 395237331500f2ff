/*
 * Compares the running launcher with the versions the service publishes, and reports the service's
 * health. launcher_update fetches the published versions, launcher_status ranks the running one
 * against them, and the result is both returned and recorded in the shared launcher_too_old flag.
 * Version texts that cannot be parsed are left out of the comparison and raise no error.
 */
#include "desktop/commands/status.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "api/client/request.hpp"
#include "core/text/utf8.hpp"
#include "desktop/dispatcher/bind.hpp"

namespace qm::desktop {

namespace {

// Digits only, so a sign or a space inside a piece is refused.
std::optional<std::uint64_t> version_piece(std::string_view piece) {
  if (piece.empty() || !std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // A number too large for 64 bits ends here as no value and is not clamped.
  if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Pre-release and build parts take no part in the comparison.
std::string_view without_suffixes(std::string_view text) {
  return text.substr(0, text.find_first_of("-+"));
}

}  // namespace

std::optional<VersionTriple> parse_launcher_version(std::string_view text) {
  text = text::trim_whitespace(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::string_view rest = without_suffixes(text);
  VersionTriple triple;
  const std::array<std::uint64_t*, 3> pieces{&triple.major, &triple.minor, &triple.patch};
  for (std::uint64_t* slot : pieces) {
    const auto dot = rest.find('.');
    // With no dot left, the substring is the whole remainder. "1." fails on its second pass,
    // because the piece after the dot is empty.
    const auto value = version_piece(rest.substr(0, dot));
    if (!value) return std::nullopt;
    *slot = *value;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return triple;
}

// The minimum is tested first because a version below it is normally below the latest too: running
// 1.2.0 with minimum 1.3.0 and latest 1.5.0 is too old, not merely updatable. An unreadable
// running version counts as up to date, so it never blocks the launcher.
LauncherStatus launcher_status(std::string_view current, const LauncherVersion& versions) {
  const auto running = parse_launcher_version(current);
  if (!running) return LauncherStatus::up_to_date;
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
  // A failed request returns before the flag is touched, so the last known verdict stands.
  if (!versions) return std::unexpected(command_error_from_api(std::move(versions).error()));
  const LauncherStatus status = launcher_status(current_version, *versions);
  // Written on each successful check, so a later acceptable verdict clears the flag as well.
  state.launcher_too_old.exchange(status == LauncherStatus::too_old);
  return LauncherUpdateStatus{status, std::string(current_version), std::move(versions->latest_version),
                              std::move(versions->min_version)};
}

// The health is a plain value, not a CommandResult, so the page gets it as a successful answer
// even when it describes a failure.
api::ApiHealth server_status(const AppState& state) { return api::server_status(*state.api); }

// The version is taken by value and moved into the lambda, which needs its own copy for later
// calls.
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
