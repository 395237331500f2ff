#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <array>
#include <string>

#include "desktop/updater/updater.hpp"
#include "desktop/updater/minisign.hpp"
#include "tests/updater/signing.hpp"

using qm::desktop::MinisignPublicKey;
using qm::desktop::read_minisign_public_key;
using qm::desktop::verify_minisign;
using qm::test::MinisignKeyPair;
using qm::test::SignatureParts;

namespace {

constexpr std::string_view file_mismatch = "the update's signature does not match the downloaded file";
constexpr std::string_view comment_mismatch = "the signature of the update's trusted comment does not match";
constexpr std::string_view not_a_signature = "the update signature is not a minisign signature";

using namespace std::string_literals;
// The bytes of data/update.bin, which minisign signed at build time.
const std::string update_bytes = "MZ the new launcher build \x00\x01\x02 with every byte value \xff"s;

MinisignPublicKey key_of(const MinisignKeyPair& pair) {
  auto key = read_minisign_public_key(pair.public_key_setting());
  EXPECT_TRUE(key.has_value()) << key.error();
  return key.value_or(MinisignPublicKey{});
}

std::string outcome(const MinisignPublicKey& key, std::string_view data, std::string_view signature) {
  const auto verified = verify_minisign(key, data, signature);
  return verified ? "ok" : verified.error();
}

TEST(Minisign, ReadsTheKeySettingThatMinisignWrites) {
  const auto pair = MinisignKeyPair::made_by_minisign();
  EXPECT_EQ(pair.public_key_setting().size(), 152u);
  const auto key = read_minisign_public_key("  " + pair.public_key_setting() + "\n");
  ASSERT_TRUE(key.has_value()) << key.error();

  for (const std::string& bad :
       {std::string(), std::string("not base64 at all"), qm::test::base64("one line\n"), pair.sign("x")}) {
    EXPECT_EQ(read_minisign_public_key(bad),
              std::unexpected(std::string("the update-signing key is not a minisign public key")))
        << bad;
  }
}

TEST(Minisign, TheBuildsUpdateSigningKeyIsAMinisignKey) {
  const std::string setting = qm::desktop::default_updater_config("0.1.43").public_key;
  if (setting.empty()) GTEST_SKIP() << "self-update is off in this build";
  EXPECT_EQ(setting.size(), 152u);
  EXPECT_TRUE(read_minisign_public_key(setting).has_value());
}

// The signer the other tests use makes, with minisign's key, exactly the signatures minisign made.
TEST(Minisign, TheTestSignerSignsAsMinisignDoes) {
  ASSERT_EQ(qm::test::minisign_signed_file(), update_bytes);
  const auto pair = MinisignKeyPair::made_by_minisign();
  EXPECT_EQ(qm::test::decode_signature(pair.sign(update_bytes)),
            qm::test::decode_signature(qm::test::minisign_made_signature()));
  EXPECT_EQ(qm::test::decode_signature(pair.sign_legacy(update_bytes)),
            qm::test::decode_signature(qm::test::minisign_made_legacy_signature()));

  const MinisignKeyPair fresh;
  const auto key = key_of(fresh);
  EXPECT_EQ(fresh.public_key_setting().size(), 152u);
  EXPECT_EQ(outcome(key, update_bytes, fresh.sign(update_bytes)), "ok");
  EXPECT_EQ(qm::test::decode_signature(fresh.sign(update_bytes)).key_id, key.key_id);
  EXPECT_NE(key_of(MinisignKeyPair()).key, key.key);
}

TEST(Minisign, AcceptsMinisignsOwnSignatureAndRefusesEveryChange) {
  const auto pair = MinisignKeyPair::made_by_minisign();
  const MinisignKeyPair other;
  const auto key = key_of(pair);
  const std::string good = qm::test::minisign_made_signature();

  auto changed_comment = qm::test::decode_signature(good);
  changed_comment.trusted_comment = "timestamp:1 file:something-else";
  // Another key's signature presented under this key's id: the key itself must decide.
  auto borrowed_id = qm::test::decode_signature(other.sign(update_bytes));
  borrowed_id.key_id = qm::test::decode_signature(good).key_id;
  std::string one_byte_off = update_bytes;
  one_byte_off[3] ^= 0x01;

  struct Case {
    std::string name;
    std::string data;
    std::string signature;
    std::string expected;
  };
  const Case cases[] = {
      {"genuine", update_bytes, good, "ok"},
      {"white space around it", update_bytes, "\n " + good + "\r\n", "ok"},
      {"one byte changed", one_byte_off, good, std::string(file_mismatch)},
      {"truncated file", update_bytes.substr(0, 10), good, std::string(file_mismatch)},
      {"trusted comment changed", update_bytes, qm::test::encode_signature(changed_comment),
       std::string(comment_mismatch)},
      {"key id borrowed", update_bytes, qm::test::encode_signature(borrowed_id), std::string(file_mismatch)},
      {"legacy form", update_bytes, qm::test::minisign_made_legacy_signature(),
       "the update signature uses minisign's legacy format, which is not accepted"},
      {"empty", update_bytes, "", std::string(not_a_signature)},
      {"key file instead", update_bytes, pair.public_key_setting(), std::string(not_a_signature)},
      {"raw minisig text", update_bytes, "untrusted comment: x\nRUQ=\n", std::string(not_a_signature)},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(key, c.data, c.signature), c.expected) << c.name;

  const auto other_key = key_of(other);
  EXPECT_EQ(outcome(other_key, update_bytes, good),
            "the update was signed with the key " + qm::desktop::minisign_key_id_text(key.key_id) +
                ", not with the update-signing key " + qm::desktop::minisign_key_id_text(other_key.key_id));
}

// What a verifier that checks only the Ed25519 equation [S]B = R + [k]A would say.
bool bare_ed25519_accepts(const std::array<std::uint8_t, 32>& public_key, std::string_view signature,
                          std::string_view message) {
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool accepted =
      key && context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
      EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return accepted;
}

using PointBytes = std::array<std::uint8_t, 32>;

PointBytes neutral_point() {
  PointBytes bytes{};
  bytes[0] = 0x01;  // y = 1
  return bytes;
}

std::string text_of(const PointBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Minisign, RefusesSmallOrderKeysThatSignEverything) {
  // R = the neutral point and S = 0 satisfy the bare equation for every message under the neutral key.
  const std::string forged = text_of(neutral_point()) + std::string(32, '\0');
  PointBytes minus_one{};  // y = -1 = p - 1
  minus_one.fill(0xff);
  minus_one[0] = 0xec;
  minus_one[31] = 0x7f;
  const std::pair<std::string, PointBytes> keys[] = {
      {"neutral point", neutral_point()},
      {"all zero (order 4)", PointBytes{}},
      {"y = -1 (order 2)", minus_one},
  };
  for (const auto& [name, public_key] : keys) {
    const MinisignPublicKey key{.key_id = {1, 2, 3, 4, 5, 6, 7, 8}, .key = public_key};
    const SignatureParts parts{.algorithm = "ED",
                               .key_id = key.key_id,
                               .signature = forged,
                               .trusted_comment = "timestamp:1 file:update",
                               .comment_signature = forged};
    EXPECT_EQ(outcome(key, update_bytes, qm::test::encode_signature(parts)), file_mismatch) << name;
  }
  // The forgery is real: a verifier without the small-order checks takes it.
  EXPECT_TRUE(bare_ed25519_accepts(neutral_point(), forged, qm::test::blake2b_512(update_bytes)));
}

// S + L names the same scalar as S, so only the check S < L tells the two signatures apart.
std::string with_s_plus_l(std::string signature) {
  static constexpr std::array<std::uint8_t, 32> order_l = {
      0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = static_cast<std::uint8_t>(signature[32 + i]) + order_l[i] + carry;
    signature[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  return signature;
}

TEST(Minisign, RefusesANonCanonicalScalar) {
  ASSERT_GE(sodium_init(), 0);
  MinisignPublicKey key{.key_id = {9, 8, 7, 6, 5, 4, 3, 2}, .key = {}};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
  crypto_sign_keypair(key.key.data(), secret.data());
  const auto sign = [&](std::string_view message) {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret.data());
    return signature;
  };
  // The trusted comment is signed over whichever file signature is sent, so only S is at fault.
  const auto signature_file = [&](std::string file_signature) {
    const std::string comment = "timestamp:1 file:update";
    return qm::test::encode_signature(SignatureParts{.algorithm = "ED",
                                                     .key_id = key.key_id,
                                                     .signature = file_signature,
                                                     .trusted_comment = comment,
                                                     .comment_signature = sign(file_signature + comment)});
  };
  const std::string genuine = sign(qm::test::blake2b_512(update_bytes));

  EXPECT_EQ(outcome(key, update_bytes, signature_file(genuine)), "ok");
  EXPECT_EQ(outcome(key, update_bytes, signature_file(with_s_plus_l(genuine))), file_mismatch);
}

}  // namespace
