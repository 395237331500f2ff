#pragma once
// The tests' own modpack-signing key, made from a fixed seed, and signatures made with it.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/modpack/manifest/keys.hpp"

namespace qm::test {

struct TestSigner {
  TestSigner();

  core::ManifestKey public_key{};
  std::string key_text;  // standard base64 of the public key
  std::string key_id;

  // The 64 raw bytes of the detached signature over `message`.
  std::string sign(std::string_view message) const;
  std::string sign_base64(std::string_view message) const;

 private:
  std::string secret_key_;
};

std::string to_base64(std::string_view bytes);

}  // namespace qm::test
