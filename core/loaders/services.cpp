/*
 * Fills the four service addresses from the build settings, matched to LoaderServices by field
 * order.
 */
#include "core/loaders/services.hpp"

#include <qm/build_settings.hpp>

namespace qm::core {

LoaderServices default_loader_services() {
  return {build::fabric_meta_base, build::quilt_meta_base, build::forge_maven_base, build::neoforge_maven_base};
}

}  // namespace qm::core
