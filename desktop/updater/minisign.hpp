#pragma once
// minisign signatures of update downloads: the prehashed "ED" form (Ed25519 over the BLAKE2b-512 of
// the file) and the signed trusted comment, checked with libsodium, which refuses small-order keys
// and points and non-canonical scalars that a bare Ed25519 equation would let through.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qm::desktop {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// The key as the build setting holds it: the base64 of a whole public-key file, its untrusted
// comment line and then its key line.
std::expected<MinisignPublicKey, std::string> read_minisign_public_key(std::string_view encoded_file);

// Checks `data` against a signature given as the base64 of a whole ".minisig" file. The legacy
// "Ed" form, which signs the file without hashing it, is refused.
std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key, std::string_view data,
                                                 std::string_view encoded_signature);

// The BLAKE2b-512 of a file, which the prehashed form signs; computed while the file streams in.
using MinisignPrehash = std::array<std::uint8_t, 64>;

// The same check for a file known by its BLAKE2b-512 alone, so it is never read back.
std::expected<void, std::string> verify_minisign_prehashed(const MinisignPublicKey& key,
                                                           const MinisignPrehash& file_hash,
                                                           std::string_view encoded_signature);

// "5AE91C39F48B2600": the key id as minisign prints it.
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id);

}  // namespace qm::desktop
