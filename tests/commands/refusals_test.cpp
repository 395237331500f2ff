// The order in which the game commands refuse: the data folder and the instance before the guard
// for the two plays, the guard first for a repair, the launch gate after the guard; and the shell's
// refusals of arguments. Nothing here reaches a service: every address refuses connections.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/fs.hpp"
#include "core/json/json.hpp"
#include "desktop/commands/game/game.hpp"
#include "desktop/state/session.hpp"
#include "tests/commands/game_fixture.hpp"
#include "tests/support/path_texts.hpp"

namespace {

namespace fs = std::filesystem;
using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::GameSessionGuard;
using qm::desktop::Ok;
using qm::desktop::Refusal;
using qm::test::GameFixture;
using qm::test::launcher_too_old;
using qm::test::session_busy;

// What a command answers when the fixture is built without a data folder.
const CommandError no_data_dir{"disk", "could not determine the user's data directory"};

std::string play_args() { return R"({"versionId":"1.20.1","onEvent":1})"; }
// The id is pasted in without JSON escaping, so it must hold no quotes or backslashes.
std::string instance_args(std::string_view id) {
  return fmt::format(R"({{"instanceId":"{}","onEvent":1}})", id);
}

// Member order matters: the fixture's services are built from the port, and the instance is put
// through the fixture. With the instance in place, "play_instance" has nothing to refuse before it
// reaches the guard.
class GameRefusals : public testing::Test {
 protected:
  qm::test::RefusingPort port;
  GameFixture fixture{qm::test::refused_services(port)};
  std::string id = fixture.put_instance("My World").id;
};

TEST_F(GameRefusals, WhileTheGuardIsHeldEveryStartIsRefusedAndTheFlagStaysWithItsHolder) {
  // Kept in an optional so that the test can let go of the guard halfway through with reset().
  std::optional guard(GameSessionGuard::take(fixture.state()));
  ASSERT_TRUE(*guard);
  EXPECT_EQ(fixture.call("play", play_args()), Answer(session_busy));
  EXPECT_EQ(fixture.call("play_instance", instance_args(id)), Answer(session_busy));
  EXPECT_EQ(fixture.call("repair_instance", instance_args(id)), Answer(session_busy));
  // Deleting is refused by the same flag, but with its own message instead of the busy one.
  EXPECT_EQ(fixture.call("delete_instance", instance_args(id)),
            Answer(CommandError{"launcher", "wait until the game is closed"}));
  // A refused start must not clear a flag that it did not set, or the next start would run beside
  // the game.
  EXPECT_TRUE(fixture.state().game_running);
  EXPECT_TRUE(fs::exists(fixture.data_dir() / "instances" / id / "instance.json"));
  EXPECT_TRUE(fixture.events().empty());

  // Once free, a start gets past the guard to the install, which finds no service, and frees it again.
  guard.reset();
  // "offline" shows that the start got as far as the network. The flag must be free again
  // afterwards, or the delete below would be refused.
  EXPECT_EQ(std::get<CommandError>(fixture.call("play_instance", instance_args(id))).code, "offline");
  EXPECT_FALSE(fixture.state().game_running);
  EXPECT_EQ(fixture.call("delete_instance", instance_args(id)), Answer(Ok{"null"}));
}

TEST_F(GameRefusals, TheLaunchGateRefusesBothPlaysAfterTheGuardAndLeavesTheFlagFree) {
  // The data folder and the instance are both in order here, so the gate is the first thing left
  // to refuse.
  fixture.state().launcher_too_old = true;
  EXPECT_EQ(fixture.call("play", play_args()), Answer(launcher_too_old));
  EXPECT_EQ(fixture.call("play_instance", instance_args(id)), Answer(launcher_too_old));
  // The gate comes after the guard, so each refused play had already taken the flag and had to
  // give it back.
  EXPECT_FALSE(fixture.state().game_running);
  EXPECT_TRUE(fixture.events().empty());

  // A second start while a game runs hears of the game, not of the launcher's age.
  const auto guard = GameSessionGuard::take(fixture.state());
  EXPECT_EQ(fixture.call("play", play_args()), Answer(session_busy));
  EXPECT_EQ(fixture.call("play_instance", instance_args(id)), Answer(session_busy));
}

TEST_F(GameRefusals, AnInstanceThatCannotBeReadIsReportedBeforeTheGuardEvenWhileAGameRuns) {
  // The closing brace is left off, so the file can be read but not parsed: "corrupt" rather than
  // "disk".
  qm::test::write_file(fixture.data_dir() / "instances" / "broken" / "instance.json", R"({"id":"broken")");
  // Lower-case letters are fine in an id, as "broken" shows, so this one is refused for its length
  // of 65.
  const std::string long_id(65, 'a');
  struct Case {
    std::string id;
    std::string code;
    std::string message_start;
  };
  // Messages are compared by their start only, because the system or the JSON parser words the
  // rest.
  const std::vector<Case> cases{
      {"Bad_ID", "core", "invalid setting: bad instance id: Bad_ID"},
      {long_id, "core", "invalid setting: bad instance id: " + long_id},
      {"missing", "disk", "I/O error at " + qm::core::path_text(fixture.data_dir() / "instances/missing/instance.json")},
      {"broken", "corrupt", "invalid JSON: "},
  };
  // Held through the whole loop. A play that took the guard before reading the instance would
  // answer busy for each of these cases.
  const auto guard = GameSessionGuard::take(fixture.state());
  for (const auto& c : cases) {
    const auto answer = fixture.call("play_instance", instance_args(c.id));
    ASSERT_TRUE(std::holds_alternative<CommandError>(answer)) << c.id << ": " << testing::PrintToString(answer);
    EXPECT_EQ(std::get<CommandError>(answer).code, c.code) << c.id;
    EXPECT_TRUE(std::get<CommandError>(answer).message.starts_with(c.message_start))
        << c.id << ": " << std::get<CommandError>(answer).message;
    // A repair takes the guard before it reads anything.
    EXPECT_EQ(fixture.call("repair_instance", instance_args(c.id)), Answer(session_busy)) << c.id;
  }
  // None of the refusals above, from either command, released the guard held by this test.
  EXPECT_TRUE(fixture.state().game_running);
}

TEST_F(GameRefusals, ARepairThatCannotReadItsInstanceReleasesTheGuard) {
  // With the guard free, a repair takes it, then fails on the id, and must release it on that way
  // out.
  EXPECT_EQ(fixture.call("repair_instance", instance_args("Bad_ID")),
            Answer(CommandError{"core", "invalid setting: bad instance id: Bad_ID"}));
  EXPECT_FALSE(fixture.state().game_running);
}

TEST(GameCommandsWithoutADataFolder, PlaysAnswerDiskWithoutTouchingTheGuardWhileRepairTakesItFirst) {
  qm::test::RefusingPort port;
  // The false leaves the fixture without a data folder.
  GameFixture fixture(qm::test::refused_services(port), false);
  EXPECT_EQ(fixture.call("play", play_args()), Answer(no_data_dir));
  EXPECT_EQ(fixture.call("play_instance", instance_args("my-world")), Answer(no_data_dir));
  // The same answer as the plays give, but reached with the guard already taken, which is why the
  // flag is checked next.
  EXPECT_EQ(fixture.call("repair_instance", instance_args("my-world")), Answer(no_data_dir));
  EXPECT_FALSE(fixture.state().game_running);

  const auto guard = GameSessionGuard::take(fixture.state());
  EXPECT_EQ(fixture.call("play", play_args()), Answer(no_data_dir));
  EXPECT_EQ(fixture.call("play_instance", instance_args("my-world")), Answer(no_data_dir));
  // Only with the guard held does the difference in order show: the plays still report the data
  // folder, the repair reports the running game.
  EXPECT_EQ(fixture.call("repair_instance", instance_args("my-world")), Answer(session_busy));
}

TEST_F(GameRefusals, TheShellRefusesAMissingOrMistypedArgumentBeforeAnyCheck) {
  // Held, so that a command body that ran would answer with the guard's refusal instead.
  const auto guard = GameSessionGuard::take(fixture.state());
  // A Refusal carries plain text and no code, unlike the CommandError that a command itself
  // answers with.
  struct Case {
    std::string command;
    std::string args;
    std::string refusal_start;
  };
  // Covers absent keys, wrong types, and an array in place of the arguments object, which counts
  // as lacking the first key. Where a value has the wrong type the expected text stops after the
  // colon, leaving out the parser's own words.
  const std::vector<Case> cases{
      {"play", R"({"onEvent":1})",
       "invalid args `versionId` for command `play`: command play missing required key versionId"},
      {"play", R"({"versionId":"1.20.1"})",
       "invalid args `onEvent` for command `play`: command play missing required key onEvent"},
      {"play", R"({"versionId":"1.20.1","onEvent":"one"})", "invalid args `onEvent` for command `play`: "},
      {"play_instance", R"({"instanceId":7,"onEvent":1})", "invalid args `instanceId` for command `play_instance`: "},
      {"play_instance", "[]",
       "invalid args `instanceId` for command `play_instance`: command play_instance missing required key instanceId"},
      {"repair_instance", R"({"instanceId":"my-world"})",
       "invalid args `onEvent` for command `repair_instance`: command repair_instance missing required key onEvent"},
  };
  for (const auto& c : cases) {
    const auto answer = fixture.call(c.command, c.args);
    // Fatal, because std::get below would throw on another kind of answer.
    ASSERT_TRUE(std::holds_alternative<Refusal>(answer))
        << c.command << c.args << ": " << testing::PrintToString(answer);
    EXPECT_TRUE(std::get<Refusal>(answer).text.starts_with(c.refusal_start)) << std::get<Refusal>(answer).text;
  }
}

TEST(GameExitReply, WritesTheExitAsJsonAndAPathThatIsNoTextAsTheShellsPlainText) {
  using qm::core::GameExit;
  const fs::path report = "/data/instances/a/minecraft/crash-reports/crash-1-client.txt";
  EXPECT_EQ(qm::desktop::game_exit_reply(GameExit{0, std::nullopt}), Answer(Ok{R"({"code":0,"crashReport":null})"}));
  // An exit without a code is written as null and not as 0, which would read as a normal end.
  EXPECT_EQ(qm::desktop::game_exit_reply(GameExit{std::nullopt, std::nullopt}),
            Answer(Ok{R"({"code":null,"crashReport":null})"}));
  // The path is put between the quotes unescaped, which holds because it has only forward slashes
  // and no quotes.
  EXPECT_EQ(qm::desktop::game_exit_reply(GameExit{-1, report}),
            Answer(Ok{R"({"code":-1,"crashReport":")" + report.string() + "\"}"}));
  // Refused on Windows too: a lone surrogate written as U+FFFD would name another file.
  EXPECT_EQ(qm::desktop::game_exit_reply(GameExit{1, qm::test::path_without_text("/data/crash-", ".txt")}),
            Answer(Refusal{"could not write the game's exit: path contains invalid UTF-8 characters"}));
  // A session that failed before any exit passes its error through unchanged.
  EXPECT_EQ(qm::desktop::game_exit_reply(std::unexpected(session_busy)), Answer(session_busy));
}

}  // namespace
