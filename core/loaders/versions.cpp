/*
 * Asks each loader's own service for its versions and brings the different replies into one list
 * of LoaderVersion. Fabric and Quilt share one JSON request that differs in its base address and
 * in how stability is set. Forge reads XML metadata and NeoForge a JSON list, both narrowed to the
 * game version after the whole document has arrived.
 */
#include "core/loaders/versions.hpp"

#include <fmt/format.h>

#include "core/forge/maven_versions.hpp"
#include "core/text/utf8.hpp"
#include "core/loaders/replies.hpp"
#include "core/mirrors.hpp"

namespace qm::core {

namespace {

constexpr int not_found = 404;
constexpr std::string_view forge_metadata_path = "/net/minecraftforge/forge/maven-metadata.xml";
constexpr std::string_view neoforge_versions_path = "/api/maven/versions/releases/net/neoforged/neoforge";

// Quilt marks versions by their text: a pre-release carries a "-" suffix.
void mark_quilt_stability(std::vector<LoaderVersion>& versions) {
  // This overwrites whatever the reply said, including the false that a missing field reads as.
  // "0.20.0-beta.1" becomes unstable and "0.20.0" stable.
  for (LoaderVersion& version : versions) version.stable = version.version.find('-') == std::string::npos;
}

std::expected<std::vector<LoaderVersion>, CoreError> fetch_forge(const net::HttpClient& client,
                                                                 const LoaderServices& services,
                                                                 std::string_view game_version) {
  const std::string url = services.forge_maven + std::string(forge_metadata_path);
  auto response = get_success(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  return forge_versions_from_metadata(text::lossy(response->body), game_version);
}

std::expected<std::vector<LoaderVersion>, CoreError> fetch_neoforge(const net::HttpClient& client,
                                                                    const LoaderServices& services,
                                                                    std::string_view game_version) {
  const std::string url = services.neoforge_maven + std::string(neoforge_versions_path);
  auto response = get_success(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  // The reply is decoded before the prefix is looked at, so a broken reply is an error even for a
  // game version that has no prefix and would otherwise give an empty list.
  auto list = decode_reply<NeoForgeVersionList>(response->body, url);
  if (!list) return std::unexpected(std::move(list).error());
  const auto prefix = neoforge_version_prefix(game_version);
  if (!prefix) return std::vector<LoaderVersion>{};
  return neoforge_versions_with_prefix(list->versions, *prefix);
}

}  // namespace

// The result refers into services, which must outlive it.
const std::string& meta_base(const LoaderServices& services, MetaLoader loader) {
  return loader == MetaLoader::quilt ? services.quilt_meta : services.fabric_meta;
}

std::expected<std::vector<LoaderVersion>, CoreError> fetch_loader_versions(const net::HttpClient& client,
                                                                           const LoaderServices& services,
                                                                           std::string_view game_version,
                                                                           MetaLoader loader) {
  const std::string url = fmt::format("{}/versions/loader/{}", meta_base(services, loader), game_version);
  // get_success is not used here because it would turn a 404 into an error before the status could
  // be read. The fail-over hands a 404 straight back, as only a 5xx or a failed request makes it
  // try another host.
  auto response = get_with_failover(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  if (response->status == not_found) return std::vector<LoaderVersion>{};
  auto document = net::require_success(std::move(*response), url);
  if (!document) return std::unexpected(err::Network{std::move(document).error()});
  auto entries = decode_reply<std::vector<LoaderEntry>>(document->body, url);
  if (!entries) return std::unexpected(std::move(entries).error());

  std::vector<LoaderVersion> versions;
  versions.reserve(entries->size());
  // Moves each loader out of its entry and keeps the service's order; entries must not be read
  // afterwards.
  for (LoaderEntry& entry : *entries) versions.push_back(std::move(entry.loader));
  // Fabric's own stable flags are kept as they came.
  if (loader == MetaLoader::quilt) mark_quilt_stability(versions);
  return versions;
}

std::expected<std::vector<LoaderVersion>, CoreError> fetch_forge_versions(const net::HttpClient& client,
                                                                          const LoaderServices& services,
                                                                          std::string_view game_version,
                                                                          MavenLoader loader) {
  return loader == MavenLoader::forge ? fetch_forge(client, services, game_version)
                                      : fetch_neoforge(client, services, game_version);
}

}  // namespace qm::core
