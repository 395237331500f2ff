// A keyring that is there but locked (a screen lock, no one to answer the unlock prompt): the store
// refuses, which is not the same as having no store. A program of its own, since nothing here can
// unlock the keyring again for later tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/state/token_store.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/state/keyring_tools.hpp"

namespace qm::test {
namespace {

TEST(LockedKeyring, ASaveIsRefusedAndWarnedAndNothingMovesToMemory) {
  ASSERT_NE(std::getenv("QM_TEST_PRIVATE_KEYRING"), nullptr)
      << "run this program through tests/state/run_with_keyring.sh (ctest does): it locks the keyring";
  desktop::CredentialTokenStore store;
  store.save_refresh_token("stored-before-the-lock");
  ASSERT_EQ(store.load_refresh_token(), "stored-before-the-lock");
  ASSERT_TRUE(lock_default_collection());

  LogCapture log;
  store.save_refresh_token("refused-1");
  store.save_refresh_token("refused-2");
  const auto warnings = log.with_message("could not store the session", log::Level::warn);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].target, "quillmarsh_launcher_lib::state");
  EXPECT_FALSE(warnings[0].field("error").value_or("").empty());

  // The locked item cannot be read, and the refused token was not kept anywhere else either.
  EXPECT_EQ(store.load_refresh_token(), std::nullopt);
  store.clear_refresh_token();
  EXPECT_EQ(log.events().size(), 2u);
  EXPECT_TRUE(log.with_message("keyring unavailable").empty());
}

}  // namespace
}  // namespace qm::test
