#include "desktop/state/state.hpp"

#include <fmt/format.h>

#include "api/client/base_urls.hpp"
#include "core/log/log.hpp"
#include "core/net/build.hpp"
#include "core/settings.hpp"
#include "core/text/utf8.hpp"
#include "desktop/state/token_store.hpp"
#include "platform/folders.hpp"
#include "platform/system.hpp"
#include "qm/build_settings.hpp"

namespace qm::desktop {

namespace {

std::string_view proxy_mode_name(net::ProxyMode mode) {
  switch (mode) {
    case net::ProxyMode::off: return "Off";
    case net::ProxyMode::manual: return "Manual";
    case net::ProxyMode::system: break;
  }
  return "System";
}

// Start-up never refuses a settings file: anything but a good one counts as the defaults.
core::Settings startup_settings(const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) {
    log::error(state_log_target, "no data directory",
               {{"error", core::CoreError(core::err::NoDataDir{}).message()}});
    return core::Settings{};
  }
  return core::load_settings(*data_dir).value_or(core::Settings{});
}

std::shared_ptr<api::ApiClient> make_api_client(const Services& services, const net::HttpClient& http) {
  return api::ApiClient::create(api::ApiClient::Config{
      .base_candidates = api::base_url_candidates(services.api_default_base, services.api_base_urls),
      .http = http,
      .token_store = std::make_shared<CredentialTokenStore>(),
      .platform = platform::current_platform(),
  });
}

}  // namespace

std::optional<std::filesystem::path> system_data_dir() {
  // Both folders are asked; the local one only tells whether the lookup worked.
  const auto local = platform::local_data_dir();
  const auto roaming = platform::roaming_data_dir();
  if (!local || !roaming) return std::nullopt;
  return *roaming / "Quillmarsh" / "Quillmarsh" / "data";
}

std::string launcher_user_agent() { return fmt::format("Quillmarsh-Launcher/{}", build::version); }

std::shared_ptr<AppState> AppState::create(StateOptions options) {
  auto data_dir = options.find_data_dir ? options.find_data_dir() : std::nullopt;
  const core::Settings settings = startup_settings(data_dir);
  log::info(state_log_target, "network", {{"proxy", proxy_mode_name(settings.proxy_mode)}});
  auto http = net::build_http_client(net::ProxyConfig{settings.proxy_mode, settings.proxy_url},
                                     launcher_user_agent());
  auto api = make_api_client(options.services, http);
  return std::make_shared<AppState>(std::string(text::trim_whitespace(settings.proxy_url)), std::move(data_dir),
                                    std::move(http), std::move(api), settings.proxy_mode,
                                    std::move(options.services.core));
}

AppState::AppState(std::string proxy_url, std::optional<std::filesystem::path> data_dir, net::HttpClient http,
                   std::shared_ptr<api::ApiClient> api, net::ProxyMode proxy_mode, core::Services services)
    : proxy_url(std::move(proxy_url)),
      data_dir(std::move(data_dir)),
      http(std::move(http)),
      api(std::move(api)),
      proxy_mode(proxy_mode),
      services(std::move(services)) {}

std::expected<std::filesystem::path, core::CoreError> AppState::data_folder() const {
  if (!data_dir) return std::unexpected(core::err::NoDataDir{});
  return *data_dir;
}

}  // namespace qm::desktop
