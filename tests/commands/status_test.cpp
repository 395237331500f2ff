// launcher_update against a fake API: the version comparison, the launcher_too_old gate it sets
// and clears, and failures that leave the gate alone; server_status as the dispatcher answers it.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "desktop/commands/app/status.hpp"
#include "desktop/state/session.hpp"
#include "tests/support/desktop/state_fixture.hpp"

namespace {

using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::Ok;
using qm::test::FakeHttpServer;
using qm::test::StateFixture;
using ServerAnswer = qm::test::Answer;

// The tests script what the API says, run the command through the dispatcher, and check the reply
// together with launcher_too_old, a flag in the fixture's state that outlives a single call.
// Because of that flag the order of checks within a test matters: a successful check sets or
// clears it, and a failed one must leave it alone. The expected replies fix the launcher's own
// version at 0.1.43, and each status follows from comparing that with the two versions served. Two
// tests build their own fixture, one for an API that refuses connections and one for
// server_status, which reports poor health inside an Ok.
constexpr const char* version_path = "/api/v1/launcher/version";

class LauncherUpdate : public testing::Test {
 protected:
  LauncherUpdate() : fixture_(qm::test::services_at(server_)) {}

  // Replaces the scripted answer and then runs one check, so repeated calls on the same fixture
  // act as later checks against a server that has changed its mind.
  Answer check_against(const std::string& body, int status = 200) {
    server_.answer(version_path, ServerAnswer::with_body(status, body));
    return fixture_.call("launcher_update", "{}");
  }
  // The check yields an error when the launcher is too old, so a result without a value means that
  // the gate is closed.
  bool gate_closed() { return !qm::desktop::check_launcher_not_too_old(fixture_.state()); }

  // Members are built in the order declared, and the constructor hands server_ to services_at for
  // fixture_. Swapping the two would use the server before it exists.
  FakeHttpServer server_;
  StateFixture fixture_;
};

TEST_F(LauncherUpdate, ComparesThePackageVersionWithTheMinimumFirstThenTheLatest) {
  struct Case {
    const char* min;
    const char* latest;
    const char* status;
  };
  // Parts compare as numbers, so 0.1.9 is below 0.1.43. With minimum 0.2 the second part decides,
  // 2 against 1, and tooOld wins although 0.3.0 is newer as well. A version that cannot be read
  // triggers nothing: x.1 does not close the gate, and neither does 18446744073709551616, which is
  // 2^64 and one more than an unsigned 64-bit number holds. A small leading v is accepted, while
  // V9.0.0 does not count as newer.
  const Case cases[] = {
      {"0.1.40", "0.1.43", "upToDate"},
      {"0.1.43", "0.1.44", "updateAvailable"},
      {"0.2", "0.3.0", "tooOld"},
      {"0.1.9", "0.1.43-beta", "upToDate"},
      {"v0.1.44", "v0.1.44", "tooOld"},
      {"", "1..2", "upToDate"},
      {"x.1", "0.2.0", "updateAvailable"},
      {"18446744073709551616", "V9.0.0", "upToDate"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_against(fmt::format(R"({{"min_version":"{}","latest_version":"{}"}})", c.min, c.latest)),
              Answer(Ok{fmt::format(R"({{"status":"{}","current":"0.1.43","latest":"{}","min":"{}"}})", c.status,
                                    c.latest, c.min)}))
        << c.min << " / " << c.latest;
    // The cases share one state, so a tooOld row is followed by a row that must open the gate
    // again. The empty minimum does so too, since that check still succeeded.
    EXPECT_EQ(fixture_.state().launcher_too_old.load(), std::string_view(c.status) == "tooOld") << c.min;
  }
}

TEST_F(LauncherUpdate, AsksWithoutATokenAndReadsTheArrayFormAndExtraKeys) {
  EXPECT_EQ(check_against(R"({"latest_version":"0.1.50","notes":"x","min_version":"0.1.0"})"),
            Answer(Ok{R"({"status":"updateAvailable","current":"0.1.43","latest":"0.1.50","min":"0.1.0"})"}));
  // In the array form position decides: the minimum comes first, then the latest. The object above
  // names them the other way round.
  EXPECT_EQ(check_against(R"(["0.1.0","0.1.43"])"),
            Answer(Ok{R"({"status":"upToDate","current":"0.1.43","latest":"0.1.43","min":"0.1.0"})"}));
  const auto requests = server_.requests_to(version_path);
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_FALSE(request.header("Authorization"));
    EXPECT_FALSE(request.header("X-Reauth-Token"));
  }
}

TEST_F(LauncherUpdate, SetsTheGateWhenTooOldAndOnlyALaterSuccessfulCheckClearsIt) {
  EXPECT_FALSE(gate_closed());
  check_against(R"({"min_version":"0.2.0","latest_version":"0.2.0"})");
  ASSERT_TRUE(gate_closed());
  EXPECT_EQ(qm::desktop::check_launcher_not_too_old(fixture_.state()).error(),
            (CommandError{"launcher_too_old", "this launcher is too old, update it to play"}));

  // Failed checks leave the gate as it was.
  const auto missing_key = check_against(R"({"min_version":"0.1.0"})");
  // The minimum of 0.1.0 would open the gate by itself, so the whole answer has to be decoded
  // before the flag is touched.
  ASSERT_TRUE(std::holds_alternative<CommandError>(missing_key));
  EXPECT_EQ(std::get<CommandError>(missing_key).code, "decode");
  EXPECT_TRUE(std::get<CommandError>(missing_key).message.starts_with("missing field `latest_version`"))
      << std::get<CommandError>(missing_key).message;
  // An error body in the API's own form passes on its code and message; the plain "oops" below
  // falls back to "http" and the status line.
  EXPECT_EQ(check_against(R"({"error":{"code":"maintenance","message":"back soon"}})", 503),
            Answer(CommandError{"maintenance", "back soon"}));
  EXPECT_EQ(check_against("oops", 502), Answer(CommandError{"http", "HTTP 502 Bad Gateway"}));
  // 204 is a success status, but there is no body to take the versions from, so it counts as a
  // failed check.
  const auto empty = check_against("", 204);
  ASSERT_TRUE(std::holds_alternative<CommandError>(empty));
  EXPECT_EQ(std::get<CommandError>(empty).code, "decode");
  EXPECT_TRUE(gate_closed());

  // The latest version is still newer here; updateAvailable alone does not keep the gate closed.
  check_against(R"({"min_version":"0.1.0","latest_version":"0.2.0"})");
  EXPECT_FALSE(gate_closed());
}

TEST(LauncherUpdateOffline, AnUnreachableApiIsNetworkAndKeepsAClosedGateClosed) {
  qm::test::RefusingPort refusing;
  qm::desktop::Services services;
  services.api_default_base = refusing.base_url();
  StateFixture fixture(services);
  // Set by hand, because no server can be reached that would close the gate.
  fixture.state().launcher_too_old = true;
  const auto answer = fixture.call("launcher_update", "{}");
  ASSERT_TRUE(std::holds_alternative<CommandError>(answer)) << testing::PrintToString(answer);
  EXPECT_EQ(std::get<CommandError>(answer).code, "network");
  EXPECT_TRUE(std::get<CommandError>(answer).message.starts_with("cannot reach the Quillmarsh server: "))
      << std::get<CommandError>(answer).message;
  EXPECT_TRUE(fixture.state().launcher_too_old);
}

TEST(ServerStatus, AnswersTheHealthOfTheApiWithoutACommandError) {
  FakeHttpServer server;
  server.answer("/health", ServerAnswer::with_body(503, "db down"));
  StateFixture fixture(qm::test::services_at(server));
  const auto answer = fixture.call("server_status", "{}");
  ASSERT_TRUE(std::holds_alternative<Ok>(answer)) << testing::PrintToString(answer);
  const std::string& json = std::get<Ok>(answer).json;
  // The latency differs from run to run, so only the text on either side of it is compared.
  EXPECT_TRUE(json.starts_with(fmt::format(R"({{"state":"degraded","url":"{}","latencyMs":)", server.base_url())))
      << json;
  EXPECT_TRUE(json.ends_with(R"(,"error":"the server answers, but its database does not"})")) << json;
  EXPECT_EQ(server.requests_to("/health").size(), 1u);
}

}  // namespace
