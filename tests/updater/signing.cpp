/*
 * Makes minisign signatures with libsodium and takes them apart again, for tests that need signed
 * files. A key pair is either drawn at random or read from the key file minisign wrote, and signs
 * the same way afterwards. sign and sign_legacy differ in the message they sign, and both pass
 * their parts to encode_signature, which decode_signature reverses. Finished signatures and the
 * key setting are base64 around a text whose own key and signature lines are base64 already, so
 * reading one takes two decoding steps. Malformed input aborts the test binary instead of
 * returning an error.
 */
#include "tests/updater/signing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace qm::test {

namespace {

namespace fs = std::filesystem;

// The unencrypted secret-key file: algorithm, KDF algorithm (none), checksum algorithm, KDF salt and
// limits, then the key id, the libsodium secret key and a checksum.
constexpr std::size_t secret_key_id_at = 2 + 2 + 2 + 32 + 8 + 8;
// With libsodium's 64-byte secret key this is 54 + 8 + 64 + 32 = 158 bytes: the key id starts at
// 54 and the secret key at 62.
constexpr std::size_t secret_key_file_size = secret_key_id_at + 8 + crypto_sign_SECRETKEYBYTES + 32;

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "test signing: %s\n", what.c_str());
  std::abort();
}

// sodium_init answers 1 when the library is already running, so only a negative result is a
// failure and every key pair made can call this again.
void init_sodium() {
  if (sodium_init() < 0) give_up("libsodium cannot start");
}

// Decoded bytes never outnumber the base64 characters, so a buffer as long as the text is enough
// and is cut to the real length at the end. Newlines are ignored; other stray characters abort.
std::string unbase64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\n",
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    give_up("not base64: " + std::string(text));
  }
  out.resize(length);
  return out;
}

// A newline at the very end adds no empty line, but an empty line in between is kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

fs::path made_by_minisign_dir() { return QM_MINISIGN_MADE; }

}  // namespace

MinisignKeyPair::MinisignKeyPair() {
  init_sodium();
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  crypto_sign_keypair(public_key.data(), secret_key_.data());
  randombytes_buf(key_id_.data(), key_id_.size());
  std::string key_id_text;
  // The key id reads as a little-endian number, so its bytes are printed from last to first: 01 02
  // 03 04 05 06 07 08 becomes "0807060504030201".
  for (auto byte = key_id_.rbegin(); byte != key_id_.rend(); ++byte) key_id_text += fmt::format("{:02X}", *byte);
  // The key line holds 2 letters, 8 bytes of key id and 32 of public key, 42 bytes in all, which
  // base64 turns into 56 characters.
  std::string key_line = "Ed";
  key_line.append(key_id_.begin(), key_id_.end());
  key_line.append(public_key.begin(), public_key.end());
  public_key_file_ = "untrusted comment: minisign public key " + key_id_text + "\n" + base64(key_line) + "\n";
}

// The pointer carries no length: it must lead to at least crypto_sign_SECRETKEYBYTES readable
// bytes, which are copied, so the caller's buffer may go afterwards.
MinisignKeyPair::MinisignKeyPair(KeyId key_id, const unsigned char* secret_key, std::string public_key_file)
    : key_id_(key_id), public_key_file_(std::move(public_key_file)) {
  std::copy_n(secret_key, secret_key_.size(), secret_key_.begin());
}

MinisignKeyPair MinisignKeyPair::made_by_minisign() {
  init_sodium();
  const auto lines = split_lines(read_file(made_by_minisign_dir() / "key.sec"));
  if (lines.size() < 2) give_up("minisign's secret-key file has no key line");
  const std::string key = unbase64(lines[1]);
  // The size is tested first, so that substr and the fixed offsets below stay inside the key. The
  // two zero bytes after "Ed" stand for no KDF, which means the secret key can be copied out as it
  // is.
  if (key.size() != secret_key_file_size || !key.starts_with("Ed") || key.substr(2, 2) != std::string(2, '\0')) {
    give_up("minisign's secret-key file is not an unencrypted Ed25519 key");
  }
  KeyId key_id{};
  std::copy_n(key.begin() + secret_key_id_at, key_id.size(), key_id.begin());
  return MinisignKeyPair(key_id, reinterpret_cast<const unsigned char*>(key.data()) + secret_key_id_at + 8,
                         read_file(made_by_minisign_dir() / "key.pub"));
}

std::string MinisignKeyPair::public_key_setting() const { return base64(public_key_file_); }

// The secret key in libsodium's form includes the public key, so nothing else is needed. The same
// key and message give the same 64 bytes each time, which makes signatures comparable as a whole.
std::string MinisignKeyPair::ed25519(std::string_view message) const {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret_key_.data());
  return signature;
}

std::string MinisignKeyPair::sign(std::string_view bytes, std::string_view trusted_comment) const {
  const std::string signature = ed25519(blake2b_512(bytes));
  // "ED" tells a verifier to hash the file before checking. The second signature covers the 64 raw
  // signature bytes followed by the comment without its "trusted comment: " label, 64 + 23 = 87
  // bytes for the default comment, and so ties the comment to this signature.
  return encode_signature({.algorithm = "ED",
                           .key_id = key_id_,
                           .signature = signature,
                           .trusted_comment = std::string(trusted_comment),
                           .comment_signature = ed25519(signature + std::string(trusted_comment))});
}

std::string MinisignKeyPair::sign_legacy(std::string_view bytes) const {
  const std::string signature = ed25519(bytes);
  // The letter case of the algorithm is the only mark of the legacy form, so "Ed" has to go with a
  // signature over the bytes themselves.
  return encode_signature({.algorithm = "Ed",
                           .key_id = key_id_,
                           .signature = signature,
                           .trusted_comment = "legacy",
                           .comment_signature = ed25519(signature + "legacy")});
}

std::string minisign_made_signature() { return base64(read_file(made_by_minisign_dir() / "update.bin.minisig")); }

std::string minisign_made_legacy_signature() {
  return base64(read_file(made_by_minisign_dir() / "update.bin.legacy.minisig"));
}

std::string minisign_signed_file() { return read_file(fs::path(QM_TEST_DATA) / "update.bin"); }

std::string base64(std::string_view bytes) {
  // The length macro counts the terminating NUL that libsodium writes: 74 bytes need 100
  // characters and one more.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string blake2b_512(std::string_view bytes) {
  // The largest digest of crypto_generichash is 64 bytes, the 512 bits needed here; it is computed
  // without a key.
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
  return digest;
}

// Nothing is checked, so wrong letters, lengths or comments go into the text as given.
std::string encode_signature(const SignatureParts& parts) {
  std::string line = parts.algorithm;
  line.append(parts.key_id.begin(), parts.key_id.end());
  line += parts.signature;
  return base64("untrusted comment: signature made by a test\n" + base64(line) +
                "\ntrusted comment: " + parts.trusted_comment + "\n" + base64(parts.comment_signature) + "\n");
}

SignatureParts decode_signature(std::string_view encoded) {
  const auto lines = split_lines(unbase64(encoded));
  if (lines.size() < 4 || !lines[2].starts_with("trusted comment: ")) give_up("not a minisign signature");
  const std::string line = unbase64(lines[1]);
  // 2 algorithm letters, 8 bytes of key id and 64 of signature make 74, which the offsets 2 and 10
  // below depend on.
  if (line.size() != 74) give_up("a signature line of " + std::to_string(line.size()) + " bytes");
  SignatureParts parts;
  parts.algorithm = line.substr(0, 2);
  std::copy_n(line.begin() + 2, 8, parts.key_id.begin());
  parts.signature = line.substr(10);
  parts.trusted_comment = lines[2].substr(std::string_view("trusted comment: ").size());
  parts.comment_signature = unbase64(lines[3]);
  return parts;
}

}  // namespace qm::test
