#pragma once
// Which versions of a mod loader exist for a game version, each loader asked at its own source
// on every call: the Fabric and Quilt metadata services, the Forge and NeoForge Maven repositories.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json/json.hpp"
#include "core/loaders/services.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// The loaders served by a metadata service, installed as a version profile.
enum class MetaLoader : std::uint8_t { fabric, quilt };
// The loaders published in a Maven repository, installed by their installer jar.
enum class MavenLoader : std::uint8_t { forge, neoforge };

struct LoaderVersion {
  std::string version;  // as the installers expect it
  bool stable = false;

  bool operator==(const LoaderVersion&) const = default;
};

constexpr auto describe(json::Tag<LoaderVersion>) {
  return json::record<LoaderVersion>("LoaderVersion", json::required("version", &LoaderVersion::version),
                                     json::defaulted("stable", &LoaderVersion::stable));
}

// One element of a Fabric or Quilt list reply; everything beside "loader" is skipped.
struct LoaderEntry {
  LoaderVersion loader;

  bool operator==(const LoaderEntry&) const = default;
};

constexpr auto describe(json::Tag<LoaderEntry>) {
  return json::record<LoaderEntry>("LoaderEntry", json::required("loader", &LoaderEntry::loader));
}

// The metadata service of the loader, shared by its version list and its profiles.
const std::string& meta_base(const LoaderServices& services, MetaLoader loader);

// GET <meta>/versions/loader/<game version>, in the service's order. A 404 (a game version the
// service does not know) is an empty list. Quilt's `stable` is worked out from the version text
// alone: no "-" in it.
std::expected<std::vector<LoaderVersion>, CoreError> fetch_loader_versions(const net::HttpClient& client,
                                                                           const LoaderServices& services,
                                                                           std::string_view game_version,
                                                                           MetaLoader loader);

// Forge: the artifact's maven-metadata.xml, highest version first, all stable. NeoForge: the
// repository's versions list, newest first, for the prefix the game version gives (none: empty).
std::expected<std::vector<LoaderVersion>, CoreError> fetch_forge_versions(const net::HttpClient& client,
                                                                          const LoaderServices& services,
                                                                          std::string_view game_version,
                                                                          MavenLoader loader);

}  // namespace qm::core
