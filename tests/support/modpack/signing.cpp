#include "tests/support/modpack/signing.hpp"

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace qm::test {

namespace {

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

TestSigner::TestSigner() {
  if (sodium_init() < 0) std::abort();
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(0x51 + 7 * i);
  secret_key_.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_seed_keypair(public_key.data(), reinterpret_cast<unsigned char*>(secret_key_.data()), seed.data());
  key_text = to_base64(std::string_view(reinterpret_cast<const char*>(public_key.data()), public_key.size()));
  key_id = core::manifest_key_id(public_key);
}

std::string TestSigner::sign(std::string_view message) const {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, bytes_of(message), message.size(),
                       bytes_of(secret_key_));
  return signature;
}

std::string TestSigner::sign_base64(std::string_view message) const { return to_base64(sign(message)); }

std::string to_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes_of(bytes), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

}  // namespace qm::test
