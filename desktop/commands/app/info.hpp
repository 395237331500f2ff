#pragma once
// The three commands answered at once: build information, an offline nickname's identity, and
// opening an https link in the user's browser.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "platform/system.hpp"

namespace qm::desktop {

struct AppInfo {
  std::string launcher_version;
  std::string core_version;
  std::optional<std::string> data_dir;  // none: the system gave no data folder
  std::string os;
  std::string arch;
};

constexpr auto describe(json::Tag<AppInfo>) {
  return json::record<AppInfo>("AppInfo", json::required("launcherVersion", &AppInfo::launcher_version),
                               json::required("coreVersion", &AppInfo::core_version),
                               json::optional("dataDir", &AppInfo::data_dir),
                               json::required("os", &AppInfo::os), json::required("arch", &AppInfo::arch));
}

struct OfflineIdentity {
  std::string nickname;
  std::string offline_uuid;
};

constexpr auto describe(json::Tag<OfflineIdentity>) {
  return json::record<OfflineIdentity>("OfflineIdentity",
                                       json::required("nickname", &OfflineIdentity::nickname),
                                       json::required("offlineUuid", &OfflineIdentity::offline_uuid));
}

// Never fails; the platform is the one the build targets.
AppInfo app_info(const std::optional<std::filesystem::path>& data_dir, const platform::Platform& platform);

// The nickname as sent, unchanged, with its version-3 UUID; code "core" for a refused nickname.
CommandResult<OfflineIdentity> offline_uuid(const std::string& nickname);

// Whether an address may go to the browser: "https://" first, and no white space or '"' anywhere,
// as on Windows the address ends up inside the browser's command line.
bool is_openable_link(std::string_view address);

// Only a trimmed address that is_openable_link accepts is handed to the browser, as one argument;
// code "launcher" otherwise or when the browser cannot be started.
CommandResult<void> open_external(std::string_view url);

// app_info, offline_uuid and open_external, all answered at once.
std::vector<Command> info_commands();

}  // namespace qm::desktop
