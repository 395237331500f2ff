#pragma once
// The modpack-signing public keys this build trusts, and the id by which a manifest names one.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::core {

// The 32 raw bytes of an Ed25519 public key.
using ManifestKey = std::array<std::uint8_t, 32>;

// Splits at ",", trims each piece, keeps the pieces that are strict base64 of exactly 32 bytes, in
// order; every other piece, the empty one included, is skipped without a word.
std::vector<ManifestKey> parse_manifest_keys(std::string_view text);

// The keys of the build setting QM_MANIFEST_PUBLIC_KEYS; empty when it names none. Defined alone in
// pinned_keys.cpp, so that a test-only program can link its own definition in its place.
std::vector<ManifestKey> pinned_manifest_keys();

// The first 8 bytes of the key's SHA-256 digest as 16 lower-case hex digits.
std::string manifest_key_id(const ManifestKey& key);

}  // namespace qm::core
