#pragma once
// Where the game maker's services live; the defaults are build settings, tests pass loopback.
#include <string>

namespace qm::core {

struct GameServices {
  std::string version_manifest_base;  // origin of the version manifest
  std::string asset_objects_base;     // origin of the asset objects, without a path

  bool operator==(const GameServices&) const = default;
};

GameServices default_game_services();

}  // namespace qm::core
