/*
 * Downloads the version manifest and parses it straight from the response body, with no copy kept
 * on disk.
 */
#include "core/game/documents/manifest.hpp"

#include "core/mirrors.hpp"

namespace qm::core {

namespace {

// Starts with a slash, so the configured base has to end without one.
constexpr std::string_view manifest_path = "/mc/game/version_manifest_v2.json";

}  // namespace

std::expected<VersionManifest, CoreError> fetch_version_manifest(const net::HttpClient& client,
                                                                 const GameServices& services) {
  const std::string url = services.version_manifest_base + std::string(manifest_path);
  auto response = get_with_failover(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  auto document = net::require_success(std::move(*response), url);
  if (!document) return std::unexpected(err::Network{std::move(document).error()});
  auto manifest = json::read<VersionManifest>(document->body);
  // Wrapped as a decode error rather than Json, so callers handle a bad body like a failed
  // download.
  if (!manifest) {
    return std::unexpected(
        err::Network{net::HttpError{net::HttpErrorKind::decode, url, std::nullopt, manifest.error().to_string()}});
  }
  return std::move(*manifest);
}

}  // namespace qm::core
