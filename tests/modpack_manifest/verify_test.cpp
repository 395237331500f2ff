// verify_manifest end to end with the tests' own key: the order of its steps, the strict
// signature rules (small-order keys and points, a non-canonical S, strict base64), then the
// manifest's entries, each failure with the text the UI gets.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/modpack/manifest/verify.hpp"
#include "tests/support/modpack/signing.hpp"

namespace qm::test {
namespace {

// Builds manifest texts as raw JSON, passes them with a signature and a key id to
// core::verify_manifest and compares either the fields read or the message of the error. The
// fixture holds a signer, the pinned keys parsed from that signer's key text and one full
// manifest; a test swaps the keys, the signature or the text to reach the step it is about.
// Together the cases fix the order: the key is looked up by id, its point is checked, the
// signature is decoded and then verified, and only after that is the JSON parsed and its format
// and entries judged. A case for a late step therefore has to be signed over exactly its own text.
const std::string digest(64, 'e');

// The arguments go into the JSON unescaped, so a caller can pass a JSON escape through to the
// parser, while a quote in an argument would end the string early. Doubled braces are fmt's way to
// write a literal one. The optional and default keys are left out, which is how the first file of
// the fixture's text tests their absence.
std::string file_entry(std::string_view path, std::string_view url = "https://cdn.example.net/a.jar",
                       std::string_view sha256 = digest) {
  return fmt::format(R"({{"path":"{}","url":"{}","sha256":"{}","size":5}})", path, url, sha256);
}

// `files` is the inside of the array, entries joined by commas, and may be empty. `tail` lands
// right behind the closing bracket of the array, so it must bring its own leading comma:
// `,"modpack":"again"` makes a second modpack key in the same object.
std::string manifest_with(std::string_view files, std::string_view tail = "", int format = 1) {
  return fmt::format(R"({{"format":{},"modpack":"skyblock","version":"2.1.0","minecraft":"1.21.1",)"
                     R"("loader":{{"kind":"fabric","version":"0.16.9"}},"files":[{}]{}}})",
                     format, files, tail);
}

// The 32-byte group order L, little-endian, as signatures store S.
constexpr std::array<unsigned char, 32> group_order{0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                                    0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                                    0,    0,    0,    0,    0,    0,    0,    0,
                                                    0,    0,    0,    0,    0,    0,    0,    0x10};

// Adds L to S, the second half of the signature, as a little-endian number. The base point has
// order L, so [S + L]B equals [S]B and only a range check on S can tell the two apart. S is below
// L, so the sum stays below 2^254 and no carry is lost after the last byte.
std::string with_s_plus_order(std::string signature) {
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. For a first
    // byte of 0x20 the sum is 0x20 + 0xed = 0x10d: 0x0d is stored and 1 is carried into the next
    // byte.
    const unsigned sum = static_cast<unsigned char>(signature[32 + i]) + group_order[i] + carry;
    signature[32 + i] = static_cast<char>(sum & 0xFF);
    carry = sum >> 8;
  }
  return signature;
}

class VerifyManifest : public testing::Test {
 protected:
  // Reads `keys` at the time of the call, so a test that assigns other keys first is checked
  // against those.
  std::expected<core::Manifest, core::CoreError> verify(std::string_view text, std::string_view signature,
                                                        std::string_view key_id) const {
    return core::verify_manifest(text, signature, key_id, keys);
  }
  // Signed with the test key and checked against it.
  std::expected<core::Manifest, core::CoreError> signed_and_verified(std::string_view text) const {
    // Signature and check use the same bytes, so while the signer's key is pinned a failure comes
    // from a step behind the signature check.
    return verify(text, signer.sign_base64(text), signer.key_id);
  }
  // Reading error() of a result that holds a value is undefined, so a success becomes a marker
  // text; an unexpected pass then shows up as a plain mismatch.
  static std::string failure(const std::expected<core::Manifest, core::CoreError>& result) {
    return result ? std::string("<verified>") : result.error().message();
  }

  TestSigner signer;
  // Must stay below `signer`: members are initialised in the order of their declaration, and this
  // one reads signer.key_text.
  std::vector<core::ManifestKey> keys = core::parse_manifest_keys(signer.key_text);
  std::string text = manifest_with(file_entry("mods/a.jar") + "," +
                                       R"({"path":"mods/b.jar","url":"http://127.0.0.1:8080/b.jar","sha256":")" +
                                       std::string(64, 'F') + R"(","size":7,"optional":true,"default":false})",
                                   R"(,"published_at":null,"server":{"slug":"main","address":"play.example.net","port":25565},"extra":[1])");
};

TEST_F(VerifyManifest, AManifestSignedWithThePinnedKeyVerifiesAndIsRead) {
  auto manifest = signed_and_verified(text);
  // The lines below dereference the result, which is undefined without a value, so the test has to
  // stop here on a failure.
  ASSERT_TRUE(manifest) << manifest.error().message();
  EXPECT_EQ(manifest->modpack, "skyblock");
  EXPECT_EQ(manifest->version, "2.1.0");
  EXPECT_EQ(manifest->minecraft, "1.21.1");
  EXPECT_EQ(manifest->loader, (core::ManifestLoader{"fabric", "0.16.9"}));
  ASSERT_EQ(manifest->files.size(), 2u);
  EXPECT_FALSE(manifest->files[0].optional);
  // A missing default stays distinct from an explicit false, which the second file has; a missing
  // optional simply reads as false.
  EXPECT_EQ(manifest->files[0].default_on, std::nullopt);
  EXPECT_TRUE(manifest->files[1].optional);
  EXPECT_EQ(manifest->files[1].default_on, false);
  EXPECT_EQ(manifest->files[1].size, 7u);
  EXPECT_EQ(manifest->server, (core::ManifestServer{"main", "play.example.net", 25565}));

  // White space around the signature is trimmed, and an empty file list without a server passes.
  EXPECT_TRUE(verify(text, " " + signer.sign_base64(text) + "\r\n", signer.key_id));
  EXPECT_TRUE(signed_and_verified(manifest_with("")));
}

TEST_F(VerifyManifest, KeysAreCheckedFirstAndChosenByTheirExactId) {
  // An empty key list fails whatever the envelope holds.
  EXPECT_EQ(failure(core::verify_manifest("", "", "", {})),
            "this launcher cannot verify modpacks: this build has no modpack signing key (QM_MANIFEST_PUBLIC_KEYS)");
  // The key text is not empty but yields no usable key, so the error is the one for missing keys
  // and not the one for an unknown id.
  const auto result = core::verify_manifest(text, signer.sign_base64(text), signer.key_id,
                                            core::parse_manifest_keys("not a key,"));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<core::err::ManifestKeyMissing>());

  std::string upper = signer.key_id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An id without letters would equal its own upper case and verify in the loop below, so the test
  // makes sure that the two differ.
  ASSERT_NE(upper, signer.key_id);
  // Near misses of the true id: other case, a trailing space, a cut one and an empty one. Unlike
  // the signature, the id is not trimmed, and the message repeats it as given.
  for (const std::string& id : {upper, signer.key_id + " ", signer.key_id.substr(0, 15), std::string()}) {
    EXPECT_EQ(failure(verify(text, signer.sign_base64(text), id)), "this launcher cannot verify modpacks: unknown signing key " + id);
  }

  // A second key is found by its id after a first that does not match.
  keys.insert(keys.begin(), core::ManifestKey{});
  EXPECT_TRUE(signed_and_verified(text));
}

TEST_F(VerifyManifest, APinnedKeyThatIsNoCurvePointIsInvalidBeforeTheSignatureIsRead) {
  // The first byte is 2 and the rest are zero, which encodes y = 2; the curve has no x for it.
  const core::ManifestKey not_a_point{2};
  keys = {not_a_point};
  // The id is derived from the broken key itself, so the lookup succeeds. The signature is broken
  // too, and the message shows which of the two is looked at first.
  EXPECT_EQ(failure(verify(text, "not base64", core::manifest_key_id(not_a_point))),
            "modpack manifest rejected: pinned key is invalid");
}

TEST_F(VerifyManifest, SignaturesThatAreNotStrictBase64OfSixtyFourBytesAreRefused) {
  const std::string good = signer.sign_base64(text);
  // 64 bytes are 21 groups of three, giving 84 digits, and one last byte, giving two digits and
  // "==": 88 in all. The cuts and the index 85 below depend on this layout.
  ASSERT_EQ(good.size(), 88u);
  ASSERT_TRUE(good.ends_with("=="));
  // In a strict encoding the digit at 85 is A, Q, g or w, the ones whose low four bits are zero.
  // Flipping the lowest bit of the character gives P, f or v for the last three, still digits but
  // with leftover bits set. 'A' would become '@', which is no base64 digit and would test
  // something else, so it is replaced by 'B'.
  std::string leftover = good;
  // The last digit before "==" carries four bits beyond the 64th byte.
  leftover[85] = leftover[85] == 'A' ? 'B' : static_cast<char>(leftover[85] ^ 1);
  // The entry with 65 bytes is also 88 characters long, as two bytes in the last group give three
  // digits and one "=", so the length of the text alone cannot tell it from a good one. The one
  // with 63 bytes is 84 digits without padding, valid base64 of the wrong size.
  const std::vector<std::string> refused{
      good.substr(0, 86),                               // without its "=="
      good.substr(0, 87),
      leftover,
      good.substr(0, 40) + " " + good.substr(40),        // white space inside
      to_base64(signer.sign(text).substr(0, 63)),
      to_base64(signer.sign(text) + "x"),
      "",
  };
  for (const std::string& signature : refused) {
    EXPECT_EQ(failure(verify(text, signature, signer.key_id)),
              "modpack manifest rejected: signature is not 64 bytes of base64")
        << signature;
  }
}

TEST_F(VerifyManifest, SignaturesThatFailTheStrictRulesAreBadSignatures) {
  const std::string signature = signer.sign(text);
  std::string flipped = signature;
  // R fills the first 32 bytes, so index 10 lies in R and S stays as signed.
  flipped[10] = static_cast<char>(flipped[10] ^ 0x01);
  struct Case {
    std::string name;
    std::string text;
    std::string signature;  // raw bytes
  };
  // The added space leaves the JSON's meaning as it was, which shows that the signature covers the
  // bytes and not the parsed value. The second case overwrites the "]" before the last brace with
  // a space: the length stays the same and the JSON is broken, yet the signature is what gets
  // reported.
  const std::vector<Case> cases{
      {"one more byte of white space", text + " ", signature},
      {"a changed byte inside", text.substr(0, text.size() - 2) + " }", signature},
      {"a flipped bit of R", text, flipped},
      {"S + L, the same S modulo the group order", text, with_s_plus_order(signature)},
  };
  for (const Case& c : cases) {
    // The raw bytes are encoded properly and are 64 long, so the decoding step passes and the
    // signature check itself has to refuse them.
    EXPECT_EQ(failure(verify(c.text, to_base64(c.signature), signer.key_id)), "modpack manifest rejected: bad signature")
        << c.name;
  }
}

TEST_F(VerifyManifest, SmallOrderKeysAreCurvePointsWhoseSignaturesNeverVerify) {
  // R = identity and S = 0 satisfy [S]B = R + [k]A for the identity key A; the strict rules refuse it.
  const core::ManifestKey identity{1};
  // Read as a little-endian number these bytes are 2^255 - 20, which is p - 1 and so y = -1: the
  // point of order two. For it [k]A is the identity whenever k is even, so the forged signature
  // would satisfy the plain equation for such k.
  core::ManifestKey order_two{};
  order_two.fill(0xff);
  order_two[0] = 0xec;
  order_two[31] = 0x7f;
  std::string forged(64, '\0');
  forged[0] = 1;
  for (const core::ManifestKey& key : {identity, order_two}) {
    keys = {key};
    // The message is "bad signature" and not "pinned key is invalid", so both keys got through the
    // point check that refuses y = 2.
    EXPECT_EQ(failure(verify(text, to_base64(forged), core::manifest_key_id(key))),
              "modpack manifest rejected: bad signature");
  }
}

TEST_F(VerifyManifest, TheTextIsReadOnlyOnceSignedThenItsFormatAndEntriesAreChecked) {
  // A DNS label holds at most 63 characters, so this one is a single character too long.
  const std::string long_label(64, 'a');
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // the message prefix
  };
  // Several cases break two rules at once to fix which is reported. Format 2 without files gives
  // the missing field, so the shape of the JSON is read before the format is judged. In
  // "../evil.jar" the path, URL and digest are all bad and the path wins, also over the later
  // "/abs.jar"; plain http with digest "z" reports the URL. "mods/Nul.jar" shows that a device
  // name counts in any case and with an extension.
  const std::vector<Case> cases{
      {"format 2 without files", R"({"format":2,"modpack":"p","version":"1","minecraft":"1.21","loader":{"kind":"vanilla"}})",
       "invalid JSON: missing field `files` at line 1 column "},
      {"not JSON", "{", "invalid JSON: EOF while parsing"},
      {"more after the manifest", manifest_with("") + " {}", "invalid JSON: trailing characters at line 1 column "},
      {"a duplicate key", manifest_with("", R"(,"modpack":"again")"), "invalid JSON: duplicate field `modpack`"},
      {"optional null", manifest_with(R"({"path":"a","url":"https://x","sha256":"0","size":1,"optional":null})"),
       "invalid JSON: invalid type: null, expected a boolean"},
      {"a size below 0", manifest_with(R"({"path":"a","url":"https://x","sha256":"0","size":-1})"),
       "invalid JSON: invalid value: integer `-1`, expected u64"},
      {"format 2", manifest_with("", "", 2), "modpack manifest rejected: format 2 is not supported, update the launcher"},
      {"format 0", manifest_with("", "", 0), "modpack manifest rejected: format 0 is not supported, update the launcher"},
      {"the first bad file, its path before its URL and digest",
       manifest_with(file_entry("mods/ok.jar") + "," + file_entry("../evil.jar", "ftp://x", "z") + "," +
                     file_entry("/abs.jar")),
       "modpack manifest rejected: unsafe path: ../evil.jar"},
      {"a NUL inside a path", manifest_with(file_entry("mods/a.jar\\u0000.txt")),
       "modpack manifest rejected: unsafe path: mods/a.jar" + std::string(1, '\0') + ".txt"},
      {"a Windows device name", manifest_with(file_entry("mods/ok.jar") + "," + file_entry("mods/Nul.jar")),
       "modpack manifest rejected: unsafe path: mods/Nul.jar"},
      {"a host that only starts like the local one",
       manifest_with(file_entry("mods/x.jar", "http://localhost.example.net/x.jar")),
       "modpack manifest rejected: file URL must be https: http://localhost.example.net/x.jar"},
      {"plain http elsewhere", manifest_with(file_entry("mods/x.jar", "http://cdn.example.net/x.jar", "z")),
       "modpack manifest rejected: file URL must be https: http://cdn.example.net/x.jar"},
      {"a short digest", manifest_with(file_entry("mods/x.jar", "https://cdn.example.net/x.jar", std::string(63, 'a'))),
       "modpack manifest rejected: bad sha256 for mods/x.jar"},
      {"port 0", manifest_with("", R"(,"server":{"slug":"s","address":"play.example.net","port":0})"),
       "modpack manifest rejected: bad server address play.example.net:0"},
      {"a capital in the host", manifest_with("", R"(,"server":{"slug":"s","address":"Play.example.net","port":1})"),
       "modpack manifest rejected: bad server address Play.example.net:1"},
      {"a label of 64", manifest_with("", R"(,"server":{"slug":"s","address":")" + long_label + R"(.net","port":1})"),
       "modpack manifest rejected: bad server address " + long_label + ".net:1"},
      {"a dot at the end", manifest_with("", R"(,"server":{"slug":"s","address":"play.net.","port":1})"),
       "modpack manifest rejected: bad server address play.net.:1"},
  };
  for (const Case& c : cases) {
    const std::string message = failure(signed_and_verified(c.text));
    // Only the start is compared, since the parser's messages go on with a position that the cases
    // do not spell out.
    EXPECT_TRUE(message.starts_with(c.error)) << c.name << ": " << message;
  }

  // An unsigned text is never parsed: broken JSON with a wrong signature is a bad signature.
  EXPECT_EQ(failure(verify("{", signer.sign_base64(text), signer.key_id)), "modpack manifest rejected: bad signature");
}

}  // namespace
}  // namespace qm::test
