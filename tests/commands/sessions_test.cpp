// Whole game sessions and repairs through the dispatcher against the launch tests' fake services
// and fake game: which version, folder and memory each command hands over, the guard held for the
// whole session, and the gate that a repair does not pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/fs.hpp"
#include "core/instances/store.hpp"
#include "core/json/json.hpp"
#include "core/settings.hpp"
#include "platform/utf8_path.hpp"
#include "tests/commands/game_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::Ok;
using qm::test::kind_runs;
using qm::test::log_lines;
using qm::test::session_busy;
using testing::Contains;
using testing::StartsWith;

// The kinds of a complete session in order, with repeats in a row merged. A start that is refused
// must add nothing to it.
const std::vector<std::string> session_kinds{"install:metadata", "install:files", "install:natives", "install:java",
                                             "install:done",     "started",       "log",             "exited"};

// The id goes in unescaped, so it must need no JSON escaping.
std::string instance_args(std::string_view id) { return fmt::format(R"({{"instanceId":"{}","onEvent":3}})", id); }

// The game folder the fake game was given: the line after "arg --gameDir".
std::string game_dir_argument(const std::vector<std::string>& out) {
  // Drops "arg " from the line found, so "arg /x/minecraft" gives "/x/minecraft". Gives an empty
  // string when the flag is absent or is the last line, which then fails the comparison in the
  // test.
  const auto flag = std::ranges::find(out, "arg --gameDir");
  return flag == out.end() || flag + 1 == out.end() ? "" : (flag + 1)->substr(4);
}

// Takes the value out of the future, so it can be called once for each. On a timeout there is no
// value to return, and the process ends.
template <class T>
T wait_for(std::future<T>& future, std::string_view what) {
  // A generous bound, so that a lost answer fails the test binary instead of hanging it.
  if (future.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    // A string_view need not end in a NUL, so its length is passed along as the precision, which
    // printf expects as an int.
    std::fprintf(stderr, "no %.*s within 120 s\n", static_cast<int>(what.size()), what.data());
    std::abort();
  }
  return future.get();
}

// The fake services are declared first because the fixture is built from their addresses, and they
// are destroyed only after it.
class GameSessions : public testing::Test {
 protected:
  qm::test::FakeGameServices fake;
  qm::test::GameFixture fixture{qm::test::services_of(fake)};
};

TEST_F(GameSessions, AnInstanceStartsInItsOwnFolderWithItsOwnMemoryAndLeavesTheLastVersionAlone) {
  // 1536 differs from the 2048 that a plain version gets below, so the -Xmx line shows whose
  // memory was used.
  const auto instance = fixture.put_instance("My World", 1536);
  EXPECT_EQ(fixture.call("play_instance", instance_args(instance.id)), Answer(Ok{R"({"code":0,"crashReport":null})"}));

  const auto seen = fixture.events();
  EXPECT_EQ(kind_runs(seen), session_kinds);
  const auto out = log_lines(seen, "stdout");
  EXPECT_THAT(out, Contains("jvm -Xmx1536M"));
  EXPECT_EQ(game_dir_argument(out), qm::core::path_text(fixture.data_dir() / "instances" / instance.id / "minecraft"));
  EXPECT_FALSE(fixture.state().game_running);
  // An instance keeps its own record of being played. The last version in the settings belongs to
  // plain versions and stays unset.
  EXPECT_TRUE(qm::core::read_instance(fixture.data_dir(), instance.id)->last_played);
  EXPECT_FALSE(qm::core::load_settings(fixture.data_dir())->last_version);
}

TEST_F(GameSessions, ACopiedInstanceFolderStartsInItselfWhateverIdItsFileNames) {
  const auto original = fixture.put_instance("My World");
  const fs::path instances = fixture.data_dir() / "instances";
  // The copied instance.json still holds the original id. If the command went by that id, the game
  // would start in the original's folder and two instances would share their files.
  fs::copy(instances / original.id, instances / "my-copy", fs::copy_options::recursive);
  EXPECT_EQ(fixture.call("play_instance", instance_args("my-copy")), Answer(Ok{R"({"code":0,"crashReport":null})"}));
  EXPECT_EQ(game_dir_argument(log_lines(fixture.events(), "stdout")), qm::core::path_text(instances / "my-copy" / "minecraft"));
}

TEST_F(GameSessions, APlainVersionRunsInTheSharedVanillaFolderWithTheSettingsMemoryAndIsRemembered) {
  const fs::path vanilla = fixture.data_dir() / "instances" / "vanilla";
  // Must be in place before the start: the fake game finds it in its game folder and then writes a
  // crash report and exits with code 3.
  qm::test::write_file(vanilla / "fake-game.properties", "crash=yes\nexit=3\n");
  const auto answer = fixture.call("play", R"({"versionId":"1.20.1","onEvent":3})");
  // A crash of the game is still an answer and no CommandError: the command did its work, and the
  // exit code and report path say how the game ended.
  ASSERT_TRUE(std::holds_alternative<Ok>(answer)) << testing::PrintToString(answer);

  const auto reply = qm::json::read_value(std::get<Ok>(answer).json);
  ASSERT_TRUE(reply);
  const auto& exit = *reply->get<qm::json::Object>();
  EXPECT_EQ(*exit.find("code"), qm::json::Value(3));
  // Only the folder of the report is compared; its file name is left open.
  EXPECT_EQ(qm::platform::utf8_path(*exit.find("crashReport")->get<std::string>()).parent_path(),
            vanilla / "crash-reports");

  const auto out = log_lines(fixture.events(), "stdout");
  // No settings were written by this test, so this is the default memory.
  EXPECT_THAT(out, Contains("jvm -Xmx2048M"));
  EXPECT_EQ(game_dir_argument(out), qm::core::path_text(vanilla));
  EXPECT_EQ(qm::core::load_settings(fixture.data_dir())->last_version, qm::test::game_version);
  // The shared folder lies among the instances but must not become one, so it gets no
  // instance.json.
  EXPECT_FALSE(fs::exists(vanilla / "instance.json"));
  EXPECT_FALSE(fixture.state().game_running);
}

// Holds back the version document until released, and tells when a request for it has arrived.
struct HeldDocument {
  std::promise<void> arrived;
  // A promise may be set only once and throws the second time, so only the first request for the
  // document reports its arrival.
  std::atomic<bool> told{false};
  std::promise<void> release;
  // Shared, so that several requests can wait on it at once. Declared after `release`, from which
  // it is initialised.
  std::shared_future<void> released = release.get_future().share();
};

TEST_F(GameSessions, ASecondStartWhileTheFirstIsInsideItsInstallIsRefusedAndTheFirstGoesOn) {
  // Owned jointly with the server's handler, which may still be using it on another thread.
  auto held = std::make_shared<HeldDocument>();
  auto arrived = held->arrived.get_future();
  // The handler blocks in the middle of the install, which keeps the first session there for as
  // long as the test needs.
  fake.server.answer_with("/game/1.20.1.json", [held, body = fake.version_json](const qm::test::RecordedRequest&) {
    if (!held->told.exchange(true)) held->arrived.set_value();
    held->released.wait();
    return qm::test::Answer::with_body(200, body);
  });
  // Released on every way out, so that the first session never outlives the test waiting.
  const std::unique_ptr<HeldDocument, void (*)(HeldDocument*)> releaser(held.get(), [](HeldDocument* h) {
    // A wait of zero only asks whether the release has already happened; setting it again would
    // throw. Nothing is deleted here, since the shared_ptr owns the object.
    if (h->released.wait_for(std::chrono::seconds(0)) != std::future_status::ready) h->release.set_value();
  });

  const auto first = fixture.put_instance("First");
  const auto second = fixture.put_instance("Second");
  std::promise<Answer> first_answered;
  auto first_answer = first_answered.get_future();
  // Returns while the session is still going; the answer arrives later through the callback.
  fixture.start("play_instance", instance_args(first.id),
                [&first_answered](Answer answer) { first_answered.set_value(std::move(answer)); });
  // Once the document is asked for, the first session surely holds the guard. Without this wait
  // one of the calls below could take it first.
  wait_for(arrived, "request for the version document");

  EXPECT_EQ(fixture.call("play_instance", instance_args(second.id)), Answer(session_busy));
  EXPECT_EQ(fixture.call("play", R"({"versionId":"1.20.1","onEvent":4})"), Answer(session_busy));
  EXPECT_EQ(fixture.call("repair_instance", instance_args(second.id)), Answer(session_busy));
  // The instance being installed must not lose its folder under the running session.
  EXPECT_EQ(fixture.call("delete_instance", instance_args(first.id)),
            Answer(CommandError{"launcher", "wait until the game is closed"}));
  EXPECT_TRUE(fixture.state().game_running);

  held->release.set_value();
  EXPECT_EQ(wait_for(first_answer, "answer of the first session"), Answer(Ok{R"({"code":0,"crashReport":null})"}));
  // One clean run of kinds: the three refused commands sent no events in between.
  EXPECT_EQ(kind_runs(fixture.events()), session_kinds);
  EXPECT_FALSE(fixture.state().game_running);
  // The refusal came before anything was written to the second instance.
  EXPECT_FALSE(qm::core::read_instance(fixture.data_dir(), second.id)->last_played);
}

TEST_F(GameSessions, ARepairIgnoresTheLaunchGateSendsOnlyInstallEventsAndAFailedOneFreesTheGuard) {
  fixture.state().launcher_too_old = true;
  // The fake services know no version 0.0.1, so the repair fails in the install, after the guard
  // and past the point where the gate would have refused a start.
  const auto unknown = fixture.put_instance("Too Old", std::nullopt, "0.0.1");
  EXPECT_EQ(fixture.call("repair_instance", instance_args(unknown.id)),
            Answer(CommandError{"unknown_version", "unknown Minecraft version: 0.0.1"}));
  EXPECT_FALSE(fixture.state().game_running);
  (void)fixture.events();

  const auto instance = fixture.put_instance("My World");
  EXPECT_EQ(fixture.call("repair_instance", instance_args(instance.id)), Answer(Ok{"null"}));
  // The failed repair's events were taken out by the call above, so these belong to the second
  // repair alone.
  const auto seen = fixture.events();
  EXPECT_EQ(kind_runs(seen), (std::vector<std::string>{"install:metadata", "install:files", "install:natives",
                                                       "install:java", "install:done"}));
  EXPECT_TRUE(fs::is_regular_file(fixture.data_dir() / "versions/1.20.1/1.20.1.jar"));
  EXPECT_FALSE(fixture.state().game_running);
  // A repair installs the files but does not count as playing.
  EXPECT_FALSE(qm::core::read_instance(fixture.data_dir(), instance.id)->last_played);

  // The gate still holds for a start.
  EXPECT_EQ(fixture.call("play_instance", instance_args(instance.id)), Answer(qm::test::launcher_too_old));
}

}  // namespace
