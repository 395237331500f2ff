// Linked into test programs only, in place of the library's definition: the build's own key list
// never holds the tests' key.
#include "core/modpack/manifest/keys.hpp"
#include "tests/support/modpack/signing.hpp"

namespace qm::core {

std::vector<ManifestKey> pinned_manifest_keys() { return {test::TestSigner().public_key}; }

}  // namespace qm::core
