/*
 * Answers small questions from values already at hand and passes web addresses to the system.
 * Input is checked before it is used: a nickname is validated before its UUID is derived, and an
 * address is trimmed, then tested, then opened, so the test sees exactly the text that is handed
 * on. Only app_info looks at the application state, and it also answers when there is none.
 */
#include "desktop/commands/app/info.hpp"

#include "core/launch/offline_uuid.hpp"
#include "core/settings.hpp"
#include "core/text/utf8.hpp"
#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/state.hpp"
#include "platform/opener.hpp"
#include "platform/utf8_path.hpp"
#include "qm/build_settings.hpp"

namespace qm::desktop {

namespace {

// The desktop code and the core are built from one source tree and carry its version.
constexpr std::string_view launcher_version = build::version;
constexpr std::string_view core_version = build::version;

// Characters that cannot be represented become U+FFFD.
std::string display_text(const std::filesystem::path& path) { return text::lossy(platform::path_utf8(path)); }

}  // namespace

bool is_openable_link(std::string_view address) {
  return address.starts_with("https://") && !text::contains_whitespace(address) &&
         address.find('"') == std::string_view::npos;
}

AppInfo app_info(const std::optional<std::filesystem::path>& data_dir, const platform::Platform& platform) {
  return AppInfo{std::string(launcher_version), std::string(core_version),
                 data_dir ? std::optional(display_text(*data_dir)) : std::nullopt, platform.os,
                 platform.arch};
}

CommandResult<OfflineIdentity> offline_uuid(const std::string& nickname) {
  // A refused nickname returns here, so no UUID is derived from a name the core does not accept.
  if (auto valid = core::validate_nickname(nickname); !valid)
    return std::unexpected(command_error_from_core(std::move(valid).error()));
  return OfflineIdentity{nickname, core::offline_player_uuid(nickname).to_string()};
}

CommandResult<void> open_external(std::string_view url) {
  const auto address = text::trim_whitespace(url);
  if (!is_openable_link(address)) return std::unexpected(launcher_error("only https links can be opened"));
  if (auto opened = platform::open_in_browser(address); !opened)
    return std::unexpected(browser_error(opened.error().message));
  return {};
}

std::vector<Command> info_commands() {
  return {
      command("app_info", Runs::at_once,
              [](const CommandEnv& env) {
                // `env.state` may be null, and the command still answers then, with no data folder
                // in the reply.
                return app_info(env.state ? env.state->data_dir : std::nullopt, env.platform);
              }),
      command("offline_uuid", Runs::at_once,
              [](const CommandEnv&, const std::string& nickname) { return offline_uuid(nickname); },
              arg<std::string>("nickname")),
      command("open_external", Runs::at_once,
              [](const CommandEnv&, const std::string& url) { return open_external(url); },
              arg<std::string>("url")),
  };
}

}  // namespace qm::desktop
