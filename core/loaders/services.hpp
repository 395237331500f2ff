#pragma once
// Where the four mod loaders' services live; the defaults are build settings, tests pass loopback.
#include <string>

namespace qm::core {

struct LoaderServices {
  std::string fabric_meta;     // Fabric metadata service, ending in "/v2"
  std::string quilt_meta;      // Quilt metadata service, ending in "/v3"
  std::string forge_maven;     // root of the Forge Maven repository
  std::string neoforge_maven;  // root of the NeoForge Maven repository (releases below "/releases")

  bool operator==(const LoaderServices&) const = default;
};

LoaderServices default_loader_services();

}  // namespace qm::core
