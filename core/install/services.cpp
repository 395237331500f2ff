/*
 * Builds the default service set from each group's own defaults.
 */
#include "core/install/services.hpp"

namespace qm::core {

Services default_services() {
  return {default_game_services(), default_loader_services(), default_java_services()};
}

}  // namespace qm::core
