// Nothing else may live in this file: a test-only program links its own pinned_manifest_keys, and
// the library's object must then not be needed for any other symbol.
#include "core/modpack/manifest/keys.hpp"
#include "qm/manifest_keys.hpp"

namespace qm::core {

std::vector<ManifestKey> pinned_manifest_keys() { return parse_manifest_keys(build::manifest_public_keys); }

}  // namespace qm::core
