#pragma once
// Lower-case hex digests of test bytes, and the upper-case spelling some documents use.
#include <string>
#include <string_view>

#include "core/download/digest.hpp"

namespace qm::test {

inline std::string digest_hex(core::HashAlgorithm algorithm, std::string_view bytes) {
  core::Digest digest(algorithm);
  digest.update(bytes);
  return digest.finish_hex();
}

inline std::string sha1_hex(std::string_view bytes) { return digest_hex(core::HashAlgorithm::sha1, bytes); }
inline std::string sha256_hex(std::string_view bytes) { return digest_hex(core::HashAlgorithm::sha256, bytes); }

inline std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace qm::test
