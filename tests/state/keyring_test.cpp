// The refresh token in a real Secret Service: a private GNOME keyring that run_with_keyring.sh
// starts for this program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/state/token_store.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/state/keyring_tools.hpp"

namespace qm::test {
namespace {

constexpr std::string_view state_target = "quillmarsh_launcher_lib::state";

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class KeyringTokenStore : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("QM_TEST_PRIVATE_KEYRING"), nullptr)
        << "run this program through tests/state/run_with_keyring.sh (ctest does): it writes the "
           "refresh token of the session keyring";
    store.clear_refresh_token();
  }

  // Spelled out rather than taken from the code under test: other programs find the item by these.
  const platform::CredentialName entry{"com.quillmarsh.launcher", "refresh-token"};
  LogCapture log;
  desktop::CredentialTokenStore store;
};

// Windows keeps the token under this target name; here it is the item's label.
TEST(CredentialTarget, IsTheAccountADotAndTheService) {
  EXPECT_EQ(platform::credential_target(desktop::refresh_token_credential()), "refresh-token.com.quillmarsh.launcher");
}

TEST_F(KeyringTokenStore, AFirstStartFindsNoSessionAndLogsNothing) {
  EXPECT_EQ(store.load_refresh_token(), std::nullopt);
  EXPECT_TRUE(log.events().empty());
}

TEST_F(KeyringTokenStore, ASavedTokenComesBackExactlyFromTheKeyring) {
  const std::vector<std::string> tokens = {
      "rt_3f9a.b-_~Z",
      "héllo wörld",
      "トークン",
      "\U0001F986\U0001F511 pairs",  // outside the BMP
      "  white space kept \t",
      std::string(platform::max_secret_utf16_units, 'a'),  // at the limit
      repeated("\U0001F986", 640),  // 1,280 UTF-16 code units in 2,560 bytes of UTF-8
  };
  for (const auto& token : tokens) {
    store.save_refresh_token(token);
    EXPECT_EQ(store.load_refresh_token(), token) << token.size() << " bytes";
    // Nothing is kept in memory: another store and another program read the same item.
    EXPECT_EQ(desktop::CredentialTokenStore().load_refresh_token(), token);
    EXPECT_EQ(secret_tool_lookup(entry), token);
  }
  EXPECT_TRUE(log.events().empty());
}

TEST_F(KeyringTokenStore, ASecondSaveReplacesTheFirst) {
  store.save_refresh_token("first");
  store.save_refresh_token("second");
  EXPECT_EQ(store.load_refresh_token(), "second");
  EXPECT_EQ(keyring_items(entry), 1u);
}

// API tasks run on several workers; the keyring serialises their writes and the last one wins.
TEST_F(KeyringTokenStore, SavesFromManyThreadsLeaveOneItemHoldingOneOfTheirTokens) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 8; ++i) tokens.push_back("token-" + std::to_string(i));
  {
    std::vector<std::jthread> workers;
    for (const auto& token : tokens) {
      workers.emplace_back([&store = store, &token] {
        store.save_refresh_token(token);
        EXPECT_TRUE(store.load_refresh_token());
      });
    }
  }
  EXPECT_EQ(keyring_items(entry), 1u);
  const auto last = store.load_refresh_token();
  ASSERT_TRUE(last);
  EXPECT_NE(std::ranges::find(tokens, *last), tokens.end()) << *last;
  EXPECT_TRUE(log.events().empty());
}

TEST_F(KeyringTokenStore, ASaveReplacesAnItemThatAnotherProgramWrote) {
  ASSERT_TRUE(secret_tool_store(entry, "theirs"));
  EXPECT_EQ(store.load_refresh_token(), "theirs");
  store.save_refresh_token("ours");
  EXPECT_EQ(store.load_refresh_token(), "ours");
  EXPECT_EQ(keyring_items(entry), 1u);
}

TEST_F(KeyringTokenStore, ClearEndsTheSessionAndIsQuietWhenNothingIsStored) {
  store.save_refresh_token("to-be-cleared");
  store.clear_refresh_token();
  EXPECT_EQ(store.load_refresh_token(), std::nullopt);
  EXPECT_EQ(keyring_items(entry), 0u);
  store.clear_refresh_token();
  EXPECT_EQ(store.load_refresh_token(), std::nullopt);
  EXPECT_TRUE(log.events().empty());
}

TEST_F(KeyringTokenStore, ATokenTheStoreCannotHoldIsRefusedAndTheStoredOneStays) {
  store.save_refresh_token("kept");
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"1,281 ASCII characters", std::string(1281, 'a')},
      {"641 characters outside the BMP (1,282 UTF-16 units)", repeated("\U0001F986", 641)},
      {"1,279 ASCII characters and one pair", std::string(1279, 'a') + "\U0001F986"},
      {"bytes that are not UTF-8", "tok\xff\xfe"},
  };
  for (const auto& [what, token] : refused) {
    const auto before = log.with_message("could not store the session").size();
    store.save_refresh_token(token);
    const auto warnings = log.with_message("could not store the session", log::Level::warn);
    ASSERT_EQ(warnings.size(), before + 1) << what;
    EXPECT_EQ(warnings.back().target, state_target);
    const auto error = warnings.back().field("error");
    ASSERT_TRUE(error) << what;
    EXPECT_FALSE(error->empty()) << what;
    EXPECT_EQ(error->find(token), std::string::npos) << what;
    EXPECT_EQ(store.load_refresh_token(), "kept") << what;
  }
  EXPECT_EQ(keyring_items(entry), 1u);
  EXPECT_TRUE(log.with_message("keyring unavailable").empty());
}

// The limit applies to what this program writes; a secret that is not text is no session.
TEST_F(KeyringTokenStore, ASecretAnotherProgramWroteIsReadAsTextOrNotAtAll) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {std::string(1281, 'a'), std::string(1281, 'a')},
      {"\xff\xfet", std::nullopt},
  };
  for (const auto& [stored, loaded] : cases) {
    ASSERT_TRUE(secret_tool_store(entry, stored));
    EXPECT_EQ(store.load_refresh_token(), loaded) << stored.size() << " bytes";
  }
  EXPECT_TRUE(log.events().empty());
}

}  // namespace
}  // namespace qm::test
