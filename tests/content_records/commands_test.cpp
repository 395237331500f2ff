// The content commands through the dispatcher against the fake community API: what each sends,
// which carry the session's headers, the staff console's path, body and one repeat, and the local
// instance of a server's modpack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/content/modpacks.hpp"
#include "core/instances/store.hpp"
#include "desktop/commands/content/content.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {
namespace {

const std::string server_json =
    R"({"slug":"main","name":"Main","address":"play.example.net","port":25565,"modpack":{"slug":"sky","version":"1"},"region":"eu"})";
// What `server_json` must turn into: the keys it lacks are filled with an empty string, null, an
// empty list or false, and its unknown `region` is dropped.
const std::string server_reply =
    R"({"slug":"main","name":"Main","description":"","image_url":null,"tags":[],"featured":false,)"
    R"("address":"play.example.net","port":25565,"modpack":{"slug":"sky","version":"1"},)"
    R"("minecraft_version":null,"loader":null,"status":null})";

class ContentCommands : public ApiCommandTest {
 protected:
  // Hands the commands the same data folder that `add_instance` writes to, which is how
  // `server_local` sees the instances of a test.
  ContentCommands() { serve(desktop::content_commands, data_dir()); }

  // Writes an instance to disk with the id doubling as its name. `created_at` is the same for all
  // of them, so it cannot decide their order; `played` is what sets them apart.
  void add_instance(std::string id, std::optional<core::ModpackRef> pack, std::optional<std::uint64_t> played) {
    core::Instance instance{.id = id, .name = id, .version = "1.21.1", .loader = core::loader::Vanilla{},
                            .created_at = 1, .last_played = played, .modpack = std::move(pack)};
    // A failed ASSERT returns only from this helper: the failure is recorded, but the calling test
    // carries on.
    ASSERT_TRUE(core::write_instance(data_dir(), instance));
  }
};

// The session includes a reauth token, so both headers could have been sent. The staff read at the
// end proves this, and without it the missing headers on the public reads would say little.
TEST_F(ContentCommands, PublicReadsCarryNoSessionHeadersWhileSignedIn) {
  sign_in_recently();
  server.answer("/api/v1/servers", Answer::with_body(200, "[" + server_json + "]"));
  server.answer("/api/v1/modpacks", Answer::with_body(200, R"([{"slug":"sky","name":"Sky","downloads":3}])"));
  server.answer("/api/v1/modpacks/MyPack", Answer::with_body(200, R"({"slug":"MyPack","name":"Mine"})"));
  server.answer("/api/v1/modpacks/MyPack/versions/1.2.0+build.5/manifest",
                Answer::with_body(200, R"({"manifest":" {} ","signature":"s","key_id":"k"})"));
  server.answer("/api/v1/admin/servers", Answer::with_body(200, "[]"));

  EXPECT_EQ(call("servers"), Reply(Ok{"[" + server_reply + "]"}));
  // `listed` defaults to true when the server leaves it out, and `latest` to null; the unknown
  // `downloads` is dropped.
  EXPECT_EQ(call("modpacks"),
            Reply(Ok{R"([{"slug":"sky","name":"Sky","description":"","image_url":null,"listed":true,"latest":null}])"}));
  // Modpack slugs are cleaned before they enter the path: the space and the exclamation mark go,
  // the capitals stay. The manifest fetch below cleans its slug the same way but leaves the
  // version `1.2.0+build.5` as it is.
  EXPECT_EQ(call("modpack", R"({"slug":"My Pack!"})"),
            Reply(Ok{R"({"slug":"MyPack","name":"Mine","description":"","image_url":null,"listed":true,"latest":null})"}));
  // Called on the client directly, not through a command. The manifest is a string inside the
  // envelope and must keep its outer spaces, because a signature holds only for the exact text
  // that was signed.
  auto envelope = api::fetch_signed_manifest(*client, "My Pack!", "1.2.0+build.5");
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->manifest, " {} ");

  for (const std::string path : {"/api/v1/servers", "/api/v1/modpacks", "/api/v1/modpacks/MyPack",
                                 "/api/v1/modpacks/MyPack/versions/1.2.0+build.5/manifest"}) {
    const auto sent = server.requests_to(path);
    ASSERT_EQ(sent.size(), 1u) << path;
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].header("Authorization"), std::nullopt) << path;
    EXPECT_EQ(sent[0].header("X-Reauth-Token"), std::nullopt) << path;
  }
  // The same session does go along with a staff read.
  EXPECT_EQ(call("staff_servers"), Reply(Ok{"[]"}));
  const auto staff = server.requests_to("/api/v1/admin/servers");
  ASSERT_EQ(staff.size(), 1u);
  EXPECT_EQ(staff[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(staff[0].header("X-Reauth-Token"), "reauth-1");
}

// A 401 on a public read is passed on as the answer: one request, no refresh, no repeat, even
// though a session is there.
TEST_F(ContentCommands, PublicReadsDoNotRefreshOnUnauthorizedAndPassTheServersErrorsOn) {
  sign_in();
  server.answer("/api/v1/servers", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/modpacks/", Answer::with_body(404, R"({"error":{"code":"not_found","message":"no such modpack"}})"));
  // An explicit null for `listed` is a decode error that fails the whole list, whereas leaving the
  // key out gives true.
  server.answer("/api/v1/modpacks", Answer::with_body(200, R"([{"slug":"s","name":"n","listed":null}])"));
  EXPECT_EQ(call("servers"), Reply(CommandError{"unauthorized", "token expired"}));
  // A slug of only dropped characters asks for the empty segment, and the server decides.
  EXPECT_EQ(call("modpack", R"({"slug":"Ü !"})"), Reply(CommandError{"not_found", "no such modpack"}));
  const auto decoded = call("modpacks");
  ASSERT_TRUE(std::holds_alternative<CommandError>(decoded));
  EXPECT_EQ(std::get<CommandError>(decoded).code, "decode");
  EXPECT_TRUE(std::get<CommandError>(decoded).message.starts_with("invalid type: null, expected a boolean at line 1"));
  EXPECT_TRUE(server.requests_to("/api/v1/auth/refresh").empty());
  EXPECT_EQ(server.requests_to("/api/v1/servers").size(), 1u);
}

TEST_F(ContentCommands, StaffRconPostsTheUntrimmedCommandToTheSanitisedSlugAndRepeatsOnceAfterA401) {
  sign_in("stale", "refresh-1");
  // Server slugs are cleaned more strictly than modpack slugs: `Survival_1` loses its capital
  // letter as well as the underscore and becomes `urvival1`. The capital is dropped, not turned
  // into lower case.
  const std::string path = "/api/v1/admin/servers/urvival1/rcon";
  server.answer_in_turn(path, {Answer::with_body(401, unauthorized_answer),
                               Answer::with_body(200, R"({"response":"§aThere are 0 players","command":"list","at":1})")});
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("fresh", "refresh-2")));

  // The reply's `command` is the server's `list`, not the typed text with its spaces. The keys are
  // written in their own order and the unknown `at` is dropped.
  EXPECT_EQ(call("staff_rcon", R"({"slug":"Survival_1","command":"  list  "})"),
            Reply(Ok{R"({"command":"list","response":"§aThere are 0 players"})"}));
  const auto sent = server.requests_to(path);
  ASSERT_EQ(sent.size(), 2u);
  // The repeat must carry the same method and body as the first attempt; only the access token
  // changes.
  for (const auto& request : sent) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, R"({"command":"  list  "})");
  }
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer stale");
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer fresh");
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(ContentCommands, StaffRconTakesTheSecondAnswerAsFinalAndSendsAnEmptySlugSegment) {
  sign_in("stale", "refresh-1");
  // A slug of only dropped characters leaves nothing between the slashes, and the request is sent
  // all the same.
  const std::string path = "/api/v1/admin/servers//rcon";
  // This answer holds for every request to the path, so the repeat with the fresh token gets a 401
  // as well. The call then ends with that error after two requests.
  server.answer(path, Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("fresh", "refresh-2")));
  EXPECT_EQ(call("staff_rcon", R"({"slug":"Ü","command":""})"), Reply(CommandError{"unauthorized", "token expired"}));
  const auto sent = server.requests_to(path);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].body, R"({"command":""})");

  // `response` has no default: an answer without it fails with `decode`, unlike the gaps in a
  // server's record, which are filled.
  server.answer("/api/v1/admin/servers/main/rcon", Answer::with_body(200, R"({"command":"list"})"));
  const auto missing = call("staff_rcon", R"({"slug":"main","command":"list"})");
  ASSERT_TRUE(std::holds_alternative<CommandError>(missing));
  EXPECT_EQ(std::get<CommandError>(missing).code, "decode");
  EXPECT_TRUE(std::get<CommandError>(missing).message.starts_with("missing field `response` at line 1"));
}

// Two kinds of failure are told apart. A `CommandError` comes from a command that ran, a `Refusal`
// from arguments that could not be read. Nobody is signed in here, yet a `staff_rcon` call without
// `command` yields the refusal, so the arguments are read before the session is looked at.
TEST_F(ContentCommands, StaffCommandsNeedASessionAndTheirArguments) {
  EXPECT_EQ(call("staff_servers"), Reply(CommandError{"signed_out", "not signed in"}));
  EXPECT_EQ(call("staff_rcon", R"({"slug":"main","command":"list"})"), Reply(CommandError{"signed_out", "not signed in"}));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(call("staff_rcon", R"({"slug":"main"})"),
            Reply(Refusal{"invalid args `command` for command `staff_rcon`: command staff_rcon missing required key command"}));
  EXPECT_TRUE(std::holds_alternative<Refusal>(call("staff_rcon", R"({"slug":null,"command":"list"})")));
  EXPECT_TRUE(std::holds_alternative<Refusal>(call("modpack", "{}")));
  EXPECT_TRUE(std::holds_alternative<Refusal>(call("server_local", R"({"modpack":5})")));
}

TEST_F(ContentCommands, ServerLocalFindsTheFirstInstanceInListOrderThatHoldsTheModpack) {
  // Finding no instance is a success with two nulls, not an error.
  EXPECT_EQ(call("server_local", R"({"modpack":"sky"})"), Reply(Ok{R"({"instanceId":null,"installedVersion":null})"}));
  // `plain` has no modpack and `other` holds `Sky`, so neither may match `sky` although both were
  // played later. Of the three that do match, `recent-sky` (200) comes before `old-sky` (100) and
  // before the one without a play time, whatever order they were written in.
  add_instance("plain", std::nullopt, 300);
  add_instance("old-sky", core::ModpackRef{"sky", "1.0"}, 100);
  add_instance("never-played", core::ModpackRef{"sky", "0.9"}, std::nullopt);
  add_instance("recent-sky", core::ModpackRef{"sky", "2.0"}, 200);
  add_instance("other", core::ModpackRef{"Sky", "3.0"}, 400);
  EXPECT_EQ(call("server_local", R"({"modpack":"sky"})"),
            Reply(Ok{R"({"instanceId":"recent-sky","installedVersion":"2.0"})"}));
  EXPECT_EQ(call("server_local", R"({"modpack":"Sky"})"), Reply(Ok{R"({"instanceId":"other","installedVersion":"3.0"})"}));
  // The slug is compared exactly as given: neither case nor the trailing space in the next call is
  // evened out, unlike the slugs that are cleaned for a request path.
  EXPECT_EQ(call("server_local", R"({"modpack":"SKY"})"), Reply(Ok{R"({"instanceId":null,"installedVersion":null})"}));
  EXPECT_EQ(call("server_local", R"({"modpack":"sky "})"), Reply(Ok{R"({"instanceId":null,"installedVersion":null})"}));
  EXPECT_TRUE(server.requests().empty());
}

// Builds the commands from the state alone, without a data folder. That is not an error while the
// table is built; it shows only when `server_local` is called. The client needs no server behind
// it, since this command sends no request.
TEST(ServerLocalWithoutDataFolder, IsADiskError) {
  const auto state = state_over(api::ApiClient::create(
      {{"http://127.0.0.1:1"}, direct_http_client(), std::make_shared<api::MemoryTokenStore>(), platform::windows_x86_64()}));
  DispatchHarness harness(desktop::CommandTable(desktop::content_commands(state)));
  EXPECT_EQ(harness.call("server_local", R"({"modpack":"sky"})"),
            Reply(CommandError{"disk", "could not determine the user's data directory"}));
}

}  // namespace
}  // namespace qm::test
