#pragma once
// The signed description of one modpack version, as verify_manifest hands it out after checking
// its signature and its entries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace qm::core {

struct ManifestLoader {
  std::string kind{};  // any text; loader_from_manifest decides
  std::optional<std::string> version{};
  bool operator==(const ManifestLoader&) const = default;
};
constexpr auto describe(json::Tag<ManifestLoader>) {
  return json::record<ManifestLoader>("ManifestLoader", json::required("kind", &ManifestLoader::kind),
                                      json::defaulted("version", &ManifestLoader::version));
}

struct ManifestFile {
  std::string path{};  // "/"-separated, below the instance's game folder
  std::string url{};
  std::string sha256{};
  std::uint64_t size = 0;
  bool optional = false;  // the player may switch it off
  std::optional<bool> default_on{};  // "default": whether a new optional file starts switched on
  bool operator==(const ManifestFile&) const = default;
};
constexpr auto describe(json::Tag<ManifestFile>) {
  return json::record<ManifestFile>(
      "ManifestFile", json::required("path", &ManifestFile::path), json::required("url", &ManifestFile::url),
      json::required("sha256", &ManifestFile::sha256), json::required("size", &ManifestFile::size),
      json::defaulted("optional", &ManifestFile::optional), json::defaulted("default", &ManifestFile::default_on));
}

// The game server a manifest is signed for.
struct ManifestServer {
  std::string slug{};
  std::string address{};
  std::uint16_t port = 0;
  bool operator==(const ManifestServer&) const = default;
};
constexpr auto describe(json::Tag<ManifestServer>) {
  return json::record<ManifestServer>("ManifestServer", json::required("slug", &ManifestServer::slug),
                                      json::required("address", &ManifestServer::address),
                                      json::required("port", &ManifestServer::port));
}

struct Manifest {
  std::uint32_t format = 0;
  std::string modpack{};  // the modpack's slug
  std::string version{};
  std::string minecraft{};  // game version id
  ManifestLoader loader{};
  std::vector<ManifestFile> files{};
  std::optional<std::string> published_at{};
  std::optional<ManifestServer> server{};
  bool operator==(const Manifest&) const = default;
};
constexpr auto describe(json::Tag<Manifest>) {
  return json::record<Manifest>(
      "Manifest", json::required("format", &Manifest::format), json::required("modpack", &Manifest::modpack),
      json::required("version", &Manifest::version), json::required("minecraft", &Manifest::minecraft),
      json::required("loader", &Manifest::loader), json::required("files", &Manifest::files),
      json::defaulted("published_at", &Manifest::published_at), json::defaulted("server", &Manifest::server));
}

}  // namespace qm::core
