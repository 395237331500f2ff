/*
 * Runs launch_game against a small made version on a test server, with a fresh data folder, and
 * checks it from four sides: the returned result, the messages on the channel, the requests the
 * server saw and the files left behind. The launch tests go in the order of a start: settings,
 * install, process start, then what is saved after the exit. The remaining tests call the crash
 * report and play time functions directly. They work on real files in a temporary folder, so
 * listings, modification times and copied folders behave as on disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "core/fs.hpp"
#include "core/launch/launch.hpp"
#include "core/launch/crash.hpp"
#include "core/launch/play_time.hpp"
#include "core/instances/store.hpp"
#include "core/settings.hpp"
#include "tests/support/runtime_helpers.hpp"
#include "tests/support/game_events.hpp"
#include "tests/support/tiny_version.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
using namespace qm::test;
namespace fs = std::filesystem;

// Each test gets its own fixture object, so the message list, the request list and the data folder
// start empty and can be compared whole.
class LaunchGame : public testing::Test {
 protected:
  // Replaces the stored settings with defaults plus this nickname. A failed ASSERT leaves this
  // helper but not the calling test, which goes on with the failure recorded.
  void set_nickname(std::string nickname) {
    Settings settings;
    settings.nickname = std::move(nickname);
    ASSERT_TRUE(store_settings(data.path(), settings));
  }

  // The game folder is the same with and without an instance id, so tests that pass an id differ
  // from the others in that id alone.
  std::expected<GameExit, LaunchError> launch(std::optional<std::string> instance_id = std::nullopt) {
    const LaunchContext context{client, data.path(), qm::platform::current_platform(), tiny.services(), {}};
    return launch_game(context, channel, {loader::Vanilla{}, tiny_id, data / "game", std::move(instance_id), {}},
                       std::nullopt);
  }

  TinyVersion tiny;
  TempDir data;
  qm::net::HttpClient client;
  RecordingChannel channel;
};

TEST_F(LaunchGame, WithoutANicknameTheStartIsRefusedBeforeAnything) {
  const auto refused = launch();
  // The result must be known to be an error before error() is called, as that call on a success is
  // undefined.
  ASSERT_FALSE(refused);
  ASSERT_TRUE(std::holds_alternative<LaunchRefusal>(refused.error()));
  EXPECT_EQ(refused.error().message(), "set a nickname in the settings before playing");
  // No message and no request together show that the nickname is checked before the install
  // begins.
  EXPECT_TRUE(channel.messages.empty());
  EXPECT_TRUE(tiny.server.requests().empty());
}

TEST_F(LaunchGame, ANicknameEditedIntoTheFileMustStillBeValid) {
  // Written directly instead of through store_settings, to stand for a file the user edited. The
  // nickname is checked again at launch and fails at its space, this time as a CoreError and not
  // as a LaunchRefusal.
  write_file(data / "settings.json", R"({"nickname":"no spaces"})");
  const auto refused = launch();
  ASSERT_FALSE(refused);
  const auto* core = std::get_if<CoreError>(&refused.error());
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->message(), "invalid nickname: character ' ' is not allowed");
  EXPECT_TRUE(tiny.server.requests().empty());
}

TEST_F(LaunchGame, AnInstallFailureEndsTheSessionBeforeItStarts) {
  set_nickname("Steve");
  // A valid manifest with an empty version list: the request succeeds and the lookup of 9.9 in it
  // is what fails.
  tiny.server.answer("/mc/game/version_manifest_v2.json",
                     Answer::with_body(200, R"({"latest":{"release":"x","snapshot":"x"},"versions":[]})"));
  const auto failed = launch();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "unknown Minecraft version: 9.9");
  EXPECT_EQ(kind_runs(read_events(channel.messages)), std::vector<std::string>{"install:metadata"});
  // The last version must stay unset when the install fails, or the settings would name a version
  // that never ran.
  EXPECT_FALSE(load_settings(data.path())->last_version);
}

TEST_F(LaunchGame, AGameThatCannotStartFailsAfterStartedAndKeepsNoPlayTime) {
  set_nickname("Steve");
  // With false as the last argument the placed java is found but cannot be run, so the install
  // passes and the failure comes from starting the process.
  const auto java = place_java(data.path(), 8, false);
  const auto instance = create_instance_on_disk(data.path(), "Tiny", tiny_id, loader::Vanilla{});
  ASSERT_TRUE(instance);
  const auto failed = launch(instance->id);
  ASSERT_FALSE(failed);
  const auto* core = std::get_if<CoreError>(&failed.error());
  ASSERT_NE(core, nullptr);
  EXPECT_TRUE(core->is<err::LaunchFailed>()) << core->message();
  // Just the beginning is compared, because the reason after the path is not fixed here.
  EXPECT_THAT(core->message(), testing::StartsWith("could not start the game: " + path_text(java) + ": "));
  // "started" goes out before the process is created, so a failed start leaves it as the last
  // event, with no "exited" after it.
  EXPECT_EQ(kind_runs(read_events(channel.messages)).back(), "started");
  EXPECT_EQ(read_instance(data.path(), instance->id)->play_time_secs, 0u);
  EXPECT_FALSE(read_instance(data.path(), instance->id)->last_played);
}

TEST_F(LaunchGame, APlayTimeThatCannotBeSavedIsOnlyLogged) {
  set_nickname("Steve");
  place_java(data.path(), 8);
  LogCapture logs;
  // No instance "gone" exists, so the game runs to its end and then there is nowhere to add the
  // play time. The exit code and the "exited" event must reach the caller all the same.
  const auto exit = launch("gone");
  ASSERT_TRUE(exit) << exit.error().message();
  EXPECT_EQ(exit->code, 0);
  EXPECT_EQ(logs.with_message("could not save play time", qm::log::Level::warn).size(), 1u);
  EXPECT_EQ(kind_runs(read_events(channel.messages)).back(), "exited");
}

TEST_F(LaunchGame, ALastVersionThatCannotBeStoredIsOnlyLogged) {
  set_nickname("Steve");
  place_java(data.path(), 8);
  // A limit no store accepts: the settings still load, storing them fails.
  write_file(data / "settings.json", R"({"nickname":"Steve","concurrency":99})");
  LogCapture logs;
  const auto exit = launch();
  ASSERT_TRUE(exit) << exit.error().message();
  EXPECT_EQ(logs.with_message("could not remember the last version", qm::log::Level::warn).size(), 1u);
  // The whole text is compared: a refused store must leave the file as it was.
  EXPECT_EQ(read_file(data / "settings.json"), R"({"nickname":"Steve","concurrency":99})");
}

TEST(CrashReports, OnlyAReportWrittenAfterTheListingCounts) {
  TempDir game;
  const auto folder = crash_reports_dir(game.path());
  EXPECT_EQ(folder, game / "crash-reports");
  EXPECT_TRUE(crash_report_names(game.path()).empty());
  // A missing folder counts as an empty listing and not as an error, since a game that never
  // crashed has none.
  EXPECT_EQ(new_crash_report(game.path(), {}), std::nullopt);

  fs::create_directories(folder);
  write_file(folder / "crash-old-client.txt", "old");
  const auto before = crash_report_names(game.path());
  EXPECT_EQ(before, CrashReportNames{"crash-old-client.txt"});
  // The old report is in the listing taken before, so it is not taken for a new one.
  EXPECT_EQ(new_crash_report(game.path(), before), std::nullopt);

  fs::create_directories(folder / "a-folder");
  write_file(folder / "crash-1-client.txt", "first");
  write_file(folder / "crash-2-client.txt", "second");
  // Moves the first report five seconds ahead, so it is the newest although the second was written
  // later and has the later name. That leaves the modification time as the reason for the choice,
  // without a wait in the test.
  fs::last_write_time(folder / "crash-1-client.txt", fs::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_EQ(new_crash_report(game.path(), before), folder / "crash-1-client.txt");
}

TEST(PlaySessions, AddToThePlayTimeAndKeepEverythingElse) {
  TempDir data;
  auto instance = create_instance_on_disk(data.path(), "World", "1.20.1", loader::Fabric{"0.16.5"});
  ASSERT_TRUE(instance);
  instance->play_time_secs = 100;
  instance->modpack = ModpackRef{"pack", "1.0"};
  ASSERT_TRUE(write_instance(data.path(), *instance));

  ASSERT_TRUE(record_play_session(data.path(), instance->id, {.seconds = 42, .ended_at = 1700000000}));
  // Comparing the whole instance shows that the modpack and the other fields survive: the time
  // becomes 100 + 42 = 142 and last_played takes ended_at.
  auto expected = *instance;
  expected.play_time_secs = 142;
  expected.last_played = 1700000000;
  EXPECT_EQ(read_instance(data.path(), instance->id), expected);

  const auto missing = record_play_session(data.path(), "missing", {.seconds = 1, .ended_at = 1});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is<err::Io>());
  // The failed call must not create a folder for an instance that does not exist.
  EXPECT_FALSE(fs::exists(data / "instances" / "missing"));
}

TEST(PlaySessions, ACopiedFolderKeepsItsOwnTime) {
  TempDir data;
  auto original = create_instance_on_disk(data.path(), "World", "1.20.1", loader::Vanilla{});
  ASSERT_TRUE(original);
  // The copy starts with the same file contents as the original, so the folder name is what tells
  // the two apart: reading the copy gives the id "copy", and the 7 seconds go to it alone.
  fs::copy(data / "instances" / original->id, data / "instances" / "copy", fs::copy_options::recursive);

  ASSERT_TRUE(record_play_session(data.path(), "copy", {.seconds = 7, .ended_at = 1700000000}));
  EXPECT_EQ(read_instance(data.path(), original->id)->play_time_secs, 0u);
  const auto copy = read_instance(data.path(), "copy");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->play_time_secs, 7u);
  EXPECT_EQ(copy->id, "copy");
}

}  // namespace
