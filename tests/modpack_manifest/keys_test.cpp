// The build's key text: which pieces become keys, and the id by which a manifest names a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/modpack/manifest/keys.hpp"
#include "tests/support/modpack/signing.hpp"

namespace qm::test {
namespace {

TEST(ManifestKeys, KeepOnlyPiecesThatAreBase64OfThirtyTwoBytes) {
  const TestSigner signer;
  const auto keys = core::parse_manifest_keys("x,," + signer.key_text + ", ");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], signer.public_key);

  const core::ManifestKey zeros{};
  const std::string other = to_base64(std::string(32, '\0'));
  const auto both = core::parse_manifest_keys("\t" + other + "\n,\u00a0" + signer.key_text + " ");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], zeros);
  EXPECT_EQ(both[1], signer.public_key);

  const std::string unpadded = signer.key_text.substr(0, signer.key_text.size() - 1);
  const std::vector<std::string> refused{"", ",", to_base64(std::string(31, 'k')), to_base64(std::string(33, 'k')),
                                         unpadded, signer.key_text + "=", " " + signer.key_text.substr(1)};
  for (const std::string& text : refused) {
    EXPECT_TRUE(core::parse_manifest_keys(text).empty()) << text;
  }
}

TEST(ManifestKeys, AreNamedByTheFirstEightBytesOfTheirSha256InLowerCaseHex) {
  core::ManifestKey identity{1};
  EXPECT_EQ(core::manifest_key_id(identity), "01d0fabd251fcbbe");
  EXPECT_EQ(core::manifest_key_id(core::ManifestKey{}), "66687aadf862bd77");
}

}  // namespace
}  // namespace qm::test
