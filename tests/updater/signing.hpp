#pragma once
// Update signatures for tests: real ones made by Debian's minisign at test time, and the pieces of
// the minisign file formats, so that a test can assemble a signature minisign would never make.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.hpp"

namespace qm::test {

// A fresh key pair made by `minisign -G`, without a password.
class MinisignKeyPair {
 public:
  MinisignKeyPair();

  // The base64 of the public-key file, as the update-signing key setting holds it.
  std::string public_key_setting() const;
  // The base64 of the ".minisig" file of `bytes`, as a manifest carries it.
  std::string sign(std::string_view bytes, std::string_view trusted_comment = "timestamp:1 file:update") const;
  // The same in minisign's legacy form, which signs the file itself instead of its hash.
  std::string sign_legacy(std::string_view bytes) const;

 private:
  std::string sign_with(std::string_view bytes, std::string_view trusted_comment, bool legacy) const;
  TempDir dir_;
};

using KeyId = std::array<std::uint8_t, 8>;

// A ".minisig" file from its parts, base64-encoded like the manifest's signatures.
struct SignatureParts {
  std::string algorithm = "ED";
  KeyId key_id{};
  std::string signature;  // 64 bytes: R then S
  std::string trusted_comment;
  std::string comment_signature;  // 64 bytes over signature + trusted_comment
};
std::string encode_signature(const SignatureParts& parts);
// The parts of a base64-encoded ".minisig" file; aborts the test binary on a malformed one.
SignatureParts decode_signature(std::string_view encoded);

std::string base64(std::string_view bytes);
std::string blake2b_512(std::string_view bytes);

}  // namespace qm::test
