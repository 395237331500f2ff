/*
 * Computes digests through OpenSSL and compares them with expected hex text. Digest wraps one
 * OpenSSL context that is fed in pieces and starts afresh after each finish. The file check
 * streams a file through it in fixed-size chunks, with the algorithm picked from the length of the
 * expected text.
 */
#include "core/download/digest.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/file.hpp"

namespace qm::core {

namespace {

constexpr std::size_t read_chunk = 64 * 1024;

// Falls back to the built-in method when no provider offers the name. A fetched method is not
// freed; evp_for() holds it in a static for the life of the process.
const EVP_MD* fetched_or(const char* name, const EVP_MD* built_in) {
  const EVP_MD* fetched = EVP_MD_fetch(nullptr, name, nullptr);
  return fetched != nullptr ? fetched : built_in;
}

// Fetched once per process and kept: an EVP_sha1() given to an init is looked up again each time.
const EVP_MD* evp_for(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::sha256: {
      static const EVP_MD* const sha256 = fetched_or("SHA2-256", EVP_sha256());
      return sha256;
    }
    case HashAlgorithm::blake2b512: {
      static const EVP_MD* const blake2b512 = fetched_or("BLAKE2B-512", EVP_blake2b512());
      return blake2b512;
    }
    case HashAlgorithm::sha1:
      break;
  }
  static const EVP_MD* const sha1 = fetched_or("SHA1", EVP_sha1());
  return sha1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// 64 hex digits are 32 bytes, the size of SHA-256. Any other length gives SHA-1, including the 128
// digits of BLAKE2b-512, so that algorithm has to be named explicitly.
HashAlgorithm algorithm_for(std::string_view expected_hex) {
  return expected_hex.size() == 64 ? HashAlgorithm::sha256 : HashAlgorithm::sha1;
}

bool digest_matches(std::string_view expected_hex, std::string_view actual_hex) {
  if (expected_hex.size() != actual_hex.size()) return false;
  for (std::size_t i = 0; i < expected_hex.size(); ++i) {
    if (ascii_lower(expected_hex[i]) != ascii_lower(actual_hex[i])) return false;
  }
  return true;
}

void Digest::ContextDeleter::operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }

Digest::Digest(HashAlgorithm algorithm) : algorithm_(algorithm), ctx_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(ctx_.get(), evp_for(algorithm_), nullptr);
}

void Digest::update(std::span<const char> bytes) {
  EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size());
}

// Finishing closes the context for further updates, so it is initialised again at once and the
// object can take the next message. The result is raw bytes that may include zeros, hence the
// explicit length.
std::string Digest::finish_bytes() {
  unsigned char raw[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_.get(), raw, &length);
  EVP_DigestInit_ex(ctx_.get(), evp_for(algorithm_), nullptr);
  return std::string(reinterpret_cast<const char*>(raw), length);
}

std::string Digest::finish_hex() {
  const std::string raw = finish_bytes();
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex(raw.size() * 2, '0');
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Without the unsigned cast, a byte of 0x80 or more could be negative and index outside the
    // digit table. 0xaf gives 10 and 15, so "af".
    const auto byte = static_cast<unsigned char>(raw[i]);
    hex[2 * i] = digits[byte >> 4];
    hex[2 * i + 1] = digits[byte & 0xf];
  }
  return hex;
}

// The reverse of finish_hex(), accepting either case. "4f" gives 4 << 4 | 15 = 79. Empty text
// gives empty bytes, while an odd length or a character outside the hex digits gives none.
std::optional<std::string> bytes_of_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hex_value(hex[2 * i]);
    const int low = hex_value(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<char>(high << 4 | low);
  }
  return bytes;
}

// False means the file has to be replaced or fetched: it is missing, is not a regular file, or has
// other content. An error means the question could not be answered.
std::expected<bool, CoreError> file_matches_hash(const std::filesystem::path& path,
                                                 std::string_view expected_hex) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Tested before `ec`, which may also be set for a missing file; the other order would turn an
  // ordinary absence into an error.
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (ec) return std::unexpected(io_error(path, ec));
  if (!std::filesystem::is_regular_file(status)) return false;

  platform::clear_file_error();
  const std::unique_ptr<std::FILE, FileCloser> in(platform::open_file(path, "rb"));
  if (!in) return std::unexpected(io_error(path, platform::last_file_error()));
  Digest digest(algorithm_for(expected_hex));
  std::vector<char> buffer(read_chunk);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    digest.update({buffer.data(), got});
    // A full chunk means there may be more. A file of exactly 65,536 bytes takes a second read
    // that returns 0, and one of 70,000 ends on a read of 4,464.
    if (got == buffer.size()) continue;
    // A short read means either the end or a failure; without this test the digest of a partly
    // read file would be compared.
    if (std::ferror(in.get())) return std::unexpected(io_error(path, platform::last_file_error()));
    break;
  }
  return digest_matches(expected_hex, digest.finish_hex());
}

}  // namespace qm::core
