/*
 * Fills the game's service origins from constants fixed at build time.
 */
#include "core/game/services.hpp"

#include <qm/build_settings.hpp>

namespace qm::core {

GameServices default_game_services() {
  return {build::game_manifest_base, build::game_assets_base};
}

}  // namespace qm::core
