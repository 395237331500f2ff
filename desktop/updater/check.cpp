#include <fmt/format.h>

#include <chrono>
#include <map>

#include "core/json/json.hpp"
#include "core/net/url.hpp"
#include "desktop/state/state.hpp"
#include "desktop/updater/updater.hpp"
#include "desktop/updater/version.hpp"
#include "qm/build_settings.hpp"

namespace qm::desktop {

namespace {

constexpr std::chrono::seconds manifest_timeout{30};

struct PlatformDownload {
  std::string url;
  std::string signature;
  std::optional<std::uint64_t> size;
};

constexpr auto describe(json::Tag<PlatformDownload>) {
  return json::record<PlatformDownload>("PlatformDownload", json::required("url", &PlatformDownload::url),
                                        json::required("signature", &PlatformDownload::signature),
                                        json::optional("size", &PlatformDownload::size));
}

// The keys the facility reads; "files" and everything else stay in the held manifest.
struct ManifestHead {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::string> url;
  std::optional<std::string> signature;
  std::optional<std::uint64_t> size;
  std::optional<std::map<std::string, PlatformDownload>> platforms;
};

constexpr auto describe(json::Tag<ManifestHead>) {
  return json::record<ManifestHead>(
      "ManifestHead", json::required("version", &ManifestHead::version),
      json::optional("notes", &ManifestHead::notes), json::optional("pub_date", &ManifestHead::pub_date),
      json::optional("url", &ManifestHead::url), json::optional("signature", &ManifestHead::signature),
      json::optional("size", &ManifestHead::size), json::optional("platforms", &ManifestHead::platforms));
}

UpdaterError manifest_error(std::string_view detail) {
  return UpdaterError{fmt::format("the update manifest could not be read: {}", detail)};
}

// None for 204, the server's way of saying that nothing is offered.
std::expected<std::optional<std::string>, UpdaterError> fetch_manifest(const UpdaterSession& session) {
  const net::Request request{.method = "GET",
                             .url = session.config.endpoint,
                             .headers = {{"Accept", "application/json"}},
                             .body = std::nullopt,
                             .timeout = manifest_timeout};
  std::string body;
  // Held in memory whole, so it gets the same bound as every other document.
  const std::size_t cap = session.client.options().document_cap;
  bool too_large = false;
  const net::BodySink sink{.on_head = nullptr, .on_chunk = [&](std::span<const char> chunk) {
                             if (chunk.size() > cap - body.size()) return !(too_large = true);
                             body.append(chunk.data(), chunk.size());
                             return true;
                           }};
  auto head = session.stream(request, sink);
  if (too_large) {
    return std::unexpected(manifest_error(fmt::format("it is larger than {} MiB", cap / (1024 * 1024))));
  }
  if (!head) return std::unexpected(UpdaterError{head.error().to_string()});
  if (head->status == 204) return std::nullopt;
  if (head->status < 200 || head->status > 299) {
    return std::unexpected(UpdaterError{
        fmt::format("the update server answered {} for {}", net::status_text(head->status), request.url)});
  }
  return body;
}

// The download for the running platform: its entry under "platforms", else the top-level keys.
std::expected<PlatformDownload, UpdaterError> download_for(const ManifestHead& head,
                                                           const platform::Platform& target) {
  const std::string name = platform::platform_text(target);
  if (head.platforms) {
    const auto found = head.platforms->find(name);
    if (found != head.platforms->end()) return found->second;
  } else if (head.url && head.signature) {
    return PlatformDownload{*head.url, *head.signature, head.size};
  }
  return std::unexpected(manifest_error(fmt::format("it offers no download for {}", name)));
}

std::expected<VersionTriple, UpdaterError> version_of(std::string_view text, std::string_view whose) {
  const auto version = parse_launcher_version(text);
  if (!version) return std::unexpected(UpdaterError{fmt::format("{} `{}` is not a version", whose, text)});
  return *version;
}

}  // namespace

UpdaterConfig default_updater_config(std::string package_version) {
  UpdaterConfig config;
  config.endpoint = build::update_endpoint;
  config.public_key = build::update_pubkey;
  config.current_version = std::move(package_version);
  config.target = platform::current_platform();
  return config;
}

std::expected<net::ResponseHead, net::HttpError> UpdaterSession::stream(const net::Request& request,
                                                                        const net::BodySink& sink) const {
  if (config.transport) return config.transport(client, request, sink);
  return client.stream(request, sink);
}

std::expected<UpdateChecker, UpdaterError> UpdateChecker::prepare(UpdaterConfig config,
                                                                  const net::ProxyConfig& proxy) {
  auto key = read_minisign_public_key(config.public_key);
  if (!key) return std::unexpected(UpdaterError{std::move(key).error()});
  if (proxy.mode == net::ProxyMode::manual) {
    if (auto usable = net::check_proxy_address(proxy.url); !usable) {
      return std::unexpected(UpdaterError{fmt::format("the proxy address cannot be used: {}", usable.error())});
    }
  }
  net::HttpClient client(net::ClientOptions{launcher_user_agent(), proxy});
  return UpdateChecker(
      std::make_shared<const UpdaterSession>(UpdaterSession{std::move(config), std::move(client), *key}));
}

std::expected<std::optional<AvailableUpdate>, UpdaterError> UpdateChecker::check() const {
  const auto body = fetch_manifest(*session_);
  if (!body) return std::unexpected(body.error());
  if (!*body) return std::nullopt;

  auto manifest = json::read_value(**body);
  if (!manifest) return std::unexpected(manifest_error(manifest.error().to_string()));
  auto head = json::read_from<ManifestHead>(*manifest);
  if (!head) return std::unexpected(manifest_error(head.error().to_string()));

  const auto offered = version_of(head->version, "the offered version");
  if (!offered) return std::unexpected(offered.error());
  const auto current = version_of(session_->config.current_version, "the launcher's own version");
  if (!current) return std::unexpected(current.error());
  if (!(*current < *offered)) return std::nullopt;

  auto download = download_for(*head, session_->config.target);
  if (!download) return std::unexpected(std::move(download).error());
  if (auto address = net::parse_url(download->url); !address) {
    return std::unexpected(
        manifest_error(fmt::format("the download address is not an address: {}", address.error())));
  }
  return AvailableUpdate{.version = std::move(head->version),
                         .current_version = session_->config.current_version,
                         .notes = std::move(head->notes),
                         .published = std::move(head->pub_date),
                         .download_url = std::move(download->url),
                         .signature = std::move(download->signature),
                         .size = download->size,
                         .manifest = std::move(*manifest),
                         .session = session_};
}

}  // namespace qm::desktop
