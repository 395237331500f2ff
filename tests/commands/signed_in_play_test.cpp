// qm-invoke run as separate processes over a player's whole road on the system it runs on: one
// signs in and leaves the refresh token in the credential store that ctest gives this program (the
// private keyring of run_with_keyring.sh, or the Credential Manager of the Wine prefix of
// run_with_credential_manager.sh), and a new one restores that session, installs the served
// version, plays it and asks for the join ticket signed in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/fs.hpp"
#include "desktop/commands/game/launch.hpp"
#include "desktop/state/token_store.hpp"
#include "platform/credentials.hpp"
#include "tests/commands/served_play.hpp"
#include "tests/support/fake_community_api.hpp"
#include "tests/support/qm_invoke_fixture.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Signs in without a two-factor code.
const FakeAccount alex{"7d3c1b2a-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "alex@example.org", "Alex", "player", "correct horse",
                       ""};

// No nickname of its own: the game's player name can only come from the sign-in.
class QmInvokeSignedIn : public QmInvokeTest {
 protected:
  QmInvokeSignedIn() : QmInvokeTest(QM_INVOKE, R"({"memoryMb":2048,"proxyMode":"off"})") {
    write_services_file(services_file, service_addresses(fake));
    api.serve_account(alex);
    fake.server.answer(std::string(api_v1) + std::string(desktop::join_ticket_path),
                       Answer::with_body(200, R"({"ticket":"ticket-1","expires_in":60})"));
  }

  void SetUp() override {
    ASSERT_TRUE(has_private_credential_store()) << private_credential_store_hint;
    ASSERT_TRUE(platform::delete_credential(desktop::refresh_token_credential()));
  }

  FakeGameServices fake;
  FakeCommunityApi api{fake.server};
};

TEST_F(QmInvokeSignedIn, ANewProcessSignsInFromTheCredentialStoreThenInstallsAndPlaysAServedVersion) {
  const auto login = invoke({"account_login", R"({"login":"Alex","password":"correct horse"})"});
  EXPECT_EQ(login.exit, 0) << login.err;
  EXPECT_THAT(login.lines, ElementsAre(StartsWith(R"(ok {"platform_user_id":")" + alex.id)));
  const auto stored = platform::read_credential(desktop::refresh_token_credential());
  ASSERT_TRUE(stored) << "the credential store could not be read";
  EXPECT_EQ(*stored, std::optional<std::string>("refresh-1"));

  const fs::path game_dir = data / "instances" / "vanilla";
  write_file(game_dir / "fake-game.properties", "exit=5\n");
  const auto played = invoke({"play", R"({"versionId":"1.20.1"})"});
  const auto seen = expect_served_version_played(played, fake, data, game_dir, 5);
  EXPECT_THAT(log_lines(seen, "stdout"), Contains("arg Alex"));

  // The password went out once; the new process had only the stored refresh token to sign in with.
  EXPECT_EQ(api.requests_to("/auth/login").size(), 1u);
  const auto refreshes = api.requests_to("/auth/refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].body, R"({"refresh_token":"refresh-1"})");
  const auto tickets = api.requests_to(desktop::join_ticket_path);
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(tickets[0].method, "POST");
  EXPECT_EQ(tickets[0].header("Authorization"), "Bearer access-1");
  EXPECT_THAT(played.err, Not(HasSubstr("could not get a join ticket")));
}

}  // namespace
}  // namespace qm::test
