#pragma once
// The game maker's version manifest: every released version with the address and SHA-1 of its
// version document. Fetched afresh on every call and never saved.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/game/services.hpp"
#include "core/json/json.hpp"
#include "core/net/http.hpp"

namespace qm::core {

enum class VersionType { release, snapshot, old_beta, old_alpha };

constexpr auto describe(json::Tag<VersionType>) {
  return json::enumeration<VersionType>({{"release", VersionType::release},
                                         {"snapshot", VersionType::snapshot},
                                         {"old_beta", VersionType::old_beta},
                                         {"old_alpha", VersionType::old_alpha}});
}

struct LatestVersions {
  std::string release;
  std::string snapshot;

  bool operator==(const LatestVersions&) const = default;
};

constexpr auto describe(json::Tag<LatestVersions>) {
  return json::record<LatestVersions>("LatestVersions", json::required("release", &LatestVersions::release),
                                      json::required("snapshot", &LatestVersions::snapshot));
}

struct VersionEntry {
  std::string id;  // also the name of its folder under versions/
  VersionType type = VersionType::release;
  std::string url;
  std::string time;          // kept as written
  std::string release_time;  // kept as written
  std::string sha1;          // either letter case
  std::uint32_t compliance_level = 0;

  bool operator==(const VersionEntry&) const = default;
};

constexpr auto describe(json::Tag<VersionEntry>) {
  return json::record<VersionEntry>(
      "VersionEntry", json::required("id", &VersionEntry::id), json::required("type", &VersionEntry::type),
      json::required("url", &VersionEntry::url), json::required("time", &VersionEntry::time),
      json::required("releaseTime", &VersionEntry::release_time), json::required("sha1", &VersionEntry::sha1),
      json::defaulted("complianceLevel", &VersionEntry::compliance_level));
}

struct VersionManifest {
  LatestVersions latest;
  std::vector<VersionEntry> versions;  // document order

  bool operator==(const VersionManifest&) const = default;
};

constexpr auto describe(json::Tag<VersionManifest>) {
  return json::record<VersionManifest>("VersionManifest", json::required("latest", &VersionManifest::latest),
                                       json::required("versions", &VersionManifest::versions));
}

// GET <base>/mc/game/version_manifest_v2.json through the host fail-over. Every failure is Network:
// unreachable, an error status, or a body that is not a manifest (a decode error whose cause holds
// the reader's message).
std::expected<VersionManifest, CoreError> fetch_version_manifest(const net::HttpClient& client,
                                                                 const GameServices& services);

}  // namespace qm::core
