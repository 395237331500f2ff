#include "desktop/updater/minisign.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/text/base64.hpp"
#include "core/text/utf8.hpp"

namespace qm::desktop {

namespace {

constexpr std::string_view not_a_key = "the update-signing key is not a minisign public key";
constexpr std::string_view not_a_signature = "the update signature is not a minisign signature";
constexpr std::string_view legacy_signature =
    "the update signature uses minisign's legacy format, which is not accepted";
constexpr std::string_view file_mismatch = "the update's signature does not match the downloaded file";
constexpr std::string_view comment_mismatch = "the signature of the update's trusted comment does not match";
constexpr std::string_view no_library = "the signature library could not be started";

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

constexpr std::size_t key_id_size = 8;
constexpr std::size_t key_line_size = 2 + key_id_size + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t signature_line_size = 2 + key_id_size + crypto_sign_BYTES;

// The lines of a decoded file, each without its "\r"; empty lines at the end are dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

template <std::size_t N>
void copy_bytes(std::string_view from, std::array<std::uint8_t, N>& to) {
  std::copy_n(reinterpret_cast<const std::uint8_t*>(from.data()), N, to.begin());
}

struct SignatureFile {
  std::array<std::uint8_t, key_id_size> key_id{};
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> comment_signature{};
};

std::expected<SignatureFile, std::string> read_signature_file(std::string_view encoded) {
  const auto text = core::decode_base64_strict(text::trim_whitespace(encoded));
  const auto unexpected = [] { return std::unexpected(std::string(not_a_signature)); };
  if (!text) return unexpected();
  const auto lines = lines_of(*text);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
    return unexpected();
  }
  const auto signature = core::decode_base64_strict(lines[1]);
  const auto comment_signature = core::decode_base64_strict(lines[3]);
  if (!signature || signature->size() != signature_line_size || !comment_signature ||
      comment_signature->size() != crypto_sign_BYTES) {
    return unexpected();
  }
  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  if (algorithm == "Ed") return std::unexpected(std::string(legacy_signature));
  if (algorithm != "ED") return unexpected();

  SignatureFile file;
  copy_bytes(std::string_view(*signature).substr(2), file.key_id);
  copy_bytes(std::string_view(*signature).substr(2 + key_id_size), file.signature);
  file.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  copy_bytes(*comment_signature, file.comment_signature);
  return file;
}

bool verified(const std::array<std::uint8_t, crypto_sign_BYTES>& signature, std::string_view message,
              const MinisignPublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.key.data()) == 0;
}

MinisignPrehash blake2b_512(std::string_view data) {
  MinisignPrehash digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                     nullptr, 0);
  return digest;
}

// The trusted comment is signed together with the file's signature, so neither can be swapped.
std::string signed_comment(const SignatureFile& file) {
  std::string message(file.signature.begin(), file.signature.end());
  message += file.trusted_comment;
  return message;
}

}  // namespace

std::expected<MinisignPublicKey, std::string> read_minisign_public_key(std::string_view encoded_file) {
  const auto unexpected = [] { return std::unexpected(std::string(not_a_key)); };
  const auto text = core::decode_base64_strict(text::trim_whitespace(encoded_file));
  if (!text) return unexpected();
  const auto lines = lines_of(*text);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) return unexpected();
  const auto key_line = core::decode_base64_strict(lines[1]);
  if (!key_line || key_line->size() != key_line_size || !key_line->starts_with("Ed")) return unexpected();
  MinisignPublicKey key;
  copy_bytes(std::string_view(*key_line).substr(2), key.key_id);
  copy_bytes(std::string_view(*key_line).substr(2 + key_id_size), key.key);
  return key;
}

std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key, std::string_view data,
                                                 std::string_view encoded_signature) {
  if (sodium_init() < 0) return std::unexpected(std::string(no_library));
  return verify_minisign_prehashed(key, blake2b_512(data), encoded_signature);
}

std::expected<void, std::string> verify_minisign_prehashed(const MinisignPublicKey& key,
                                                           const MinisignPrehash& file_hash,
                                                           std::string_view encoded_signature) {
  if (sodium_init() < 0) return std::unexpected(std::string(no_library));
  auto file = read_signature_file(encoded_signature);
  if (!file) return std::unexpected(std::move(file).error());
  if (file->key_id != key.key_id) {
    return std::unexpected(fmt::format("the update was signed with the key {}, not with the update-signing key {}",
                                       minisign_key_id_text(file->key_id), minisign_key_id_text(key.key_id)));
  }
  const std::string_view hashed(reinterpret_cast<const char*>(file_hash.data()), file_hash.size());
  if (!verified(file->signature, hashed, key)) return std::unexpected(std::string(file_mismatch));
  if (!verified(file->comment_signature, signed_comment(*file), key)) {
    return std::unexpected(std::string(comment_mismatch));
  }
  return {};
}

std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  std::string text;
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) text += fmt::format("{:02X}", *byte);
  return text;
}

}  // namespace qm::desktop
