#pragma once
// The one state object of the backend, built once at start-up and shared by every command: the
// data folder, the process's HTTP client, the community API client, the proxy choice read at
// start-up and the two flags through which commands coordinate.
#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/client/client.hpp"
#include "core/error.hpp"
#include "core/install/services.hpp"
#include "core/net/http.hpp"
#include "desktop/services.hpp"

namespace qm::desktop {

inline constexpr std::string_view state_log_target = "quillmarsh_launcher_lib::state";

// <roaming>/Quillmarsh/Quillmarsh/data; none when the system names no roaming or no local
// application-data folder. Creates nothing.
std::optional<std::filesystem::path> system_data_dir();

// "Quillmarsh-Launcher/0.1.0": the build's version, whatever the package version says.
std::string launcher_user_agent();

struct StateOptions {
  // Tests and the developer driver give a folder of their own, or none at all.
  std::function<std::optional<std::filesystem::path>()> find_data_dir = system_data_dir;
  Services services = default_services();
};

class AppState {
 public:
  // Never fails and sends nothing: no data folder is logged (ERROR "no data directory"), a missing,
  // unreadable or invalid "settings.json" gives the default settings without a word, and a bad
  // manual proxy address falls back to the system proxy with a warning.
  static std::shared_ptr<AppState> create(StateOptions options = {});

  AppState(std::string proxy_url, std::optional<std::filesystem::path> data_dir, net::HttpClient http,
           std::shared_ptr<api::ApiClient> api, net::ProxyMode proxy_mode, core::Services services);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The data folder, or NoDataDir for every command that needs one.
  std::expected<std::filesystem::path, core::CoreError> data_folder() const;

  // Fixed at start-up: saving new settings changes none of these until the next start.
  const std::string proxy_url;  // the settings' proxyUrl, trimmed, whatever the mode
  const std::optional<std::filesystem::path> data_dir;
  const net::HttpClient http;
  const std::shared_ptr<api::ApiClient> api;
  const net::ProxyMode proxy_mode;
  const core::Services services;  // where the core's requests go

  // A game session, repair or modpack install is under way; taken only through GameSessionGuard.
  std::atomic<bool> game_running{false};
  // The last successful launcher version check found this launcher below the community's minimum.
  std::atomic<bool> launcher_too_old{false};
};

}  // namespace qm::desktop
