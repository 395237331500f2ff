#pragma once
// The digest an item names: SHA-256 for a 64-character hex text, SHA-1 for anything else; and
// BLAKE2b-512, which signed update downloads are hashed with.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"

typedef struct evp_md_ctx_st EVP_MD_CTX;  // NOLINT: OpenSSL's own context type

namespace qm::core {

enum class HashAlgorithm { sha1, sha256, blake2b512 };

HashAlgorithm algorithm_for(std::string_view expected_hex);

// Whether a computed lower-case digest equals the expected text, ignoring ASCII case.
bool digest_matches(std::string_view expected_hex, std::string_view actual_hex);

// The bytes a lower-case or upper-case hex text spells, or nullopt for any other text.
std::optional<std::string> bytes_of_hex(std::string_view hex);

// Fed the bytes in order; finishes as lower-case hex (40, 64 or 128 characters).
class Digest {
 public:
  explicit Digest(HashAlgorithm algorithm);

  void update(std::span<const char> bytes);
  // Gives the digest; afterwards the state starts over for the same algorithm.
  std::string finish_hex();
  std::string finish_bytes();

 private:
  struct ContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const;
  };
  HashAlgorithm algorithm_;
  std::unique_ptr<EVP_MD_CTX, ContextDeleter> ctx_;
};

// True when a regular file is at the path and its digest equals the expected text. A missing
// path or one that is not a regular file is false; any other failure is Io with the path.
std::expected<bool, CoreError> file_matches_hash(const std::filesystem::path& path,
                                                 std::string_view expected_hex);

}  // namespace qm::core
