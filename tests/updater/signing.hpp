#pragma once
// Update signatures for tests: a minisign signer over libsodium, the key pair and signatures that
// Debian's minisign made at build time to hold that signer to, and the pieces of the minisign file
// formats, so that a test can assemble a signature minisign would never make.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::test {

using KeyId = std::array<std::uint8_t, 8>;

class MinisignKeyPair {
 public:
  // A fresh key pair with a random key id, as `minisign -G` makes one.
  MinisignKeyPair();
  // The pair that `minisign -G -W` wrote at build time, read from its unencrypted secret-key file.
  static MinisignKeyPair made_by_minisign();

  // The base64 of the public-key file (for the build's pair, the file minisign wrote), as the
  // update-signing key setting holds it.
  std::string public_key_setting() const;
  // The base64 of the ".minisig" file of `bytes`, as a manifest carries it.
  std::string sign(std::string_view bytes, std::string_view trusted_comment = "timestamp:1 file:update") const;
  // The same in minisign's legacy form, which signs the file itself instead of its hash.
  std::string sign_legacy(std::string_view bytes) const;

 private:
  MinisignKeyPair(KeyId key_id, const unsigned char* secret_key, std::string public_key_file);
  std::string ed25519(std::string_view message) const;

  KeyId key_id_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::string public_key_file_;
};

// What minisign made at build time from the file data/update.bin with the pair made_by_minisign():
// the base64 of each ".minisig" file, the prehashed one with the trusted comment sign() uses by
// default, the legacy one with "legacy".
std::string minisign_made_signature();
std::string minisign_made_legacy_signature();
// The bytes of data/update.bin.
std::string minisign_signed_file();

// A ".minisig" file from its parts, base64-encoded like the manifest's signatures.
struct SignatureParts {
  std::string algorithm = "ED";
  KeyId key_id{};
  std::string signature;  // 64 bytes: R then S
  std::string trusted_comment;
  std::string comment_signature;  // 64 bytes over signature + trusted_comment

  bool operator==(const SignatureParts&) const = default;
};
std::string encode_signature(const SignatureParts& parts);
// The parts of a base64-encoded ".minisig" file; aborts the test binary on a malformed one.
SignatureParts decode_signature(std::string_view encoded);

std::string base64(std::string_view bytes);
std::string blake2b_512(std::string_view bytes);

}  // namespace qm::test
