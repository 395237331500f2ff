/*
 * Turns a comma-separated text into public keys and derives a short id from a key's raw bytes.
 */
#include "core/modpack/manifest/keys.hpp"

#include <algorithm>
#include <span>

#include "core/download/digest.hpp"
#include "core/text/base64.hpp"
#include "core/text/utf8.hpp"

namespace qm::core {

std::vector<ManifestKey> parse_manifest_keys(std::string_view text) {
  std::vector<ManifestKey> keys;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        text::trim_whitespace(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // The size test makes the copy below fill the array exactly.
    if (auto bytes = decode_base64_strict(piece); bytes && bytes->size() == ManifestKey{}.size()) {
      ManifestKey key{};
      std::copy(bytes->begin(), bytes->end(), key.begin());
      keys.push_back(key);
    }
    // Tested after the piece is handled, so the text behind the last comma, or a text without one,
    // still counts.
    if (comma == std::string_view::npos) return keys;
    start = comma + 1;
  }
}

std::string manifest_key_id(const ManifestKey& key) {
  Digest digest(HashAlgorithm::sha256);
  digest.update(std::span(reinterpret_cast<const char*>(key.data()), key.size()));
  // Keeps 16 of the digest's 64 hex digits.
  return digest.finish_hex().substr(0, 16);
}

}  // namespace qm::core
