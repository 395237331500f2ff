/*
 * Parses a version document's bytes through the JSON description of VersionDetails.
 */
#include "core/game/version.hpp"

namespace qm::core {

json::Result<VersionDetails> parse_version_details(std::string_view bytes) {
  return json::read<VersionDetails>(bytes);
}

}  // namespace qm::core
