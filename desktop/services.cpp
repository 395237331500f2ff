/*
 * Combines the core's default services with the API addresses from the build settings.
 */
#include "desktop/services.hpp"

#include "qm/build_settings.hpp"

namespace qm::desktop {

Services default_services() {
  return Services{core::default_services(), build::api_default_base, build::api_base_urls};
}

}  // namespace qm::desktop
