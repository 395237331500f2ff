#pragma once
// The one gate a modpack manifest passes before anything is downloaded, created or joined.
#include <expected>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/modpack/manifest/keys.hpp"
#include "core/modpack/manifest/manifest.hpp"

namespace qm::core {

// In this order, the first failure ending the call: a key list that is not empty; the first key
// whose id equals `key_id` byte for byte; that key a curve point; the signature strict base64 of
// 64 bytes (white space around it trimmed); the signature valid by the strict Ed25519 rules over
// the exact bytes of `manifest_text`; only then the text read as a Manifest of format 1 whose
// files have safe paths, allowed URLs and SHA-256 digests, and whose server, if any, has a valid
// host and a port other than 0.
std::expected<Manifest, CoreError> verify_manifest(std::string_view manifest_text, std::string_view signature,
                                                   std::string_view key_id, std::span<const ManifestKey> keys);

}  // namespace qm::core
