/*
 * Runs installs and launches from the first download to the exit of a fake game, against fake
 * services and a temporary data folder. A test prepares an instance or a game folder, writes a
 * script there for the fake game, and launches. It then judges the run by three traces: the events
 * in the recording channel, the paths the services were asked for, and the files on disk. The fake
 * game prints its JVM options, arguments and classpath, so the log events show the command line it
 * really got. What the fake is to serve and the script must be in place before the launch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ranges>
#include <string_view>

#include "core/fs.hpp"
#include "core/install/install.hpp"
#include "core/launch/launch.hpp"
#include "core/instances/store.hpp"
#include "core/settings.hpp"
#include "platform/utf8_path.hpp"
#include "tests/support/runtime_helpers.hpp"
#include "tests/support/game_events.hpp"
#include "tests/support/game_services.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
using namespace qm::test;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
namespace fs = std::filesystem;

// Whole seconds since the epoch, the unit in which an instance keeps the time it was last played,
// so the two can be compared directly.
std::uint64_t unix_now() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The value of the line that begins with `prefix`, or "" when there is none.
std::string line_after(const std::vector<std::string>& lines, std::string_view prefix) {
  // The prefix has to include the blank: "classpath " turns "classpath /a.jar" into "/a.jar". The
  // first matching line wins.
  const auto found = std::ranges::find_if(lines, [&](const std::string& line) { return line.starts_with(prefix); });
  return found == lines.end() ? "" : found->substr(prefix.size());
}

// Holds one data folder, one set of fake services and one channel per test. Events and requested
// paths pile up over a test, so a check on a later step has to cut off or clear what came before.
class LaunchEndToEnd : public testing::Test {
 protected:
  LaunchEndToEnd() {
    Settings settings;
    settings.nickname = "Steve";
    settings.memory_mb = 2048;
    // A check that goes on is used because the stopping kind returns from its function, which a
    // constructor does not allow. The members declared further down are already built when this
    // body runs.
    EXPECT_TRUE(store_settings(data.path(), settings));
  }

  // Takes the platform of the machine the test runs on, so the natives, the separators and the
  // java that get chosen are ones that can really run here.
  LaunchContext context(JoinTicketHook join_ticket = {}) const {
    return {client, data.path(), qm::platform::current_platform(), fake.services(), std::move(join_ticket)};
  }

  std::expected<GameExit, LaunchError> launch(const LaunchRequest& request, JoinTicketHook join_ticket = {}) {
    return launch_game(context(std::move(join_ticket)), channel, request, std::nullopt);
  }

  // Installs once more and expects only the manifest to be asked for, and every stage but those
  // that fetch something (java) or run the installer (processors).
  void expect_second_install_fetches_nothing(const Loader& loader) {
    // The list of requests covers the whole test, so its length now marks where those of the
    // second install begin.
    const auto before = fake.requested_paths().size();
    // A channel of its own keeps the events of the first install out of the comparison.
    RecordingChannel again;
    const auto installed = install_version(client, data.path(), game_version, loader, 8,
                                           qm::platform::current_platform(), again, fake.services());
    ASSERT_TRUE(installed) << installed.error().message();
    const auto paths = fake.requested_paths();
    // The manifest is asked for again, but nothing it leads to: the documents, libraries and jars
    // already on disk are good enough.
    EXPECT_THAT(std::vector<std::string>(paths.begin() + static_cast<std::ptrdiff_t>(before), paths.end()),
                ElementsAre(manifest_path));
    EXPECT_EQ(kind_runs(read_events(again.messages)),
              (std::vector<std::string>{"install:metadata", "install:files", "install:natives", "install:done"}));
  }

  void write_game_script(const fs::path& game_dir, std::string_view script) {
    // The script is usually written before the launch has made the game folder, so the folder is
    // created here.
    fs::create_directories(game_dir);
    write_file(game_dir / "fake-game.properties", script);
  }

  std::vector<SeenEvent> events() const { return read_events(channel.messages); }

  FakeGameServices fake;
  TempDir data;
  qm::net::HttpClient client;
  RecordingChannel channel;
};

TEST_F(LaunchEndToEnd, AnInstanceSessionRunsFromInstallToExitAndKeepsItsPlayTime) {
  const auto instance = create_instance_on_disk(data.path(), "My World", game_version, loader::Vanilla{});
  ASSERT_TRUE(instance) << instance.error().message();
  const fs::path game_dir = instance_game_dir(data.path(), instance->id);
  // The sleep of 1100 ms makes the session last more than one whole second, which the play time
  // check needs. The non-zero exit code is what makes the launch look for a crash report.
  write_game_script(game_dir, "sleep=1100\ncrash=yes\nexit=3\n");
  // A report from an earlier session, whose name also ends in "-client.txt". It must not be handed
  // back as the report of this run.
  write_file(game_dir / "crash-reports" / "crash-older-client.txt", "an older crash");
  LogCapture logs;
  int tickets = 0;
  // Taken before the launch, so it is a lower bound for the time stored as last played.
  const auto started_at = unix_now();

  // The 1536 of the request must win over the 2048 in the settings. The hook counts its calls and
  // fails on purpose: a ticket that cannot be had is worth a warning but must not keep the game
  // from starting.
  const auto exit = launch({loader::Vanilla{}, game_version, game_dir, instance->id, 1536}, [&] {
    ++tickets;
    return std::expected<void, std::string>(std::unexpected("the community server is away"));
  });
  ASSERT_TRUE(exit) << exit.error().message();

  EXPECT_EQ(exit->code, 3);
  ASSERT_TRUE(exit->crash_report);
  EXPECT_EQ(exit->crash_report->parent_path(), game_dir / "crash-reports");
  EXPECT_THAT(exit->crash_report->filename().string(), HasSubstr("-client.txt"));
  // The name check above would accept the older report too, so the text is what tells the two
  // apart.
  EXPECT_EQ(read_file(*exit->crash_report), "---- Minecraft Crash Report ----\n");

  const auto seen = events();
  // A run of events of one kind counts once here, so many progress or log events show as a single
  // entry and the order of the stages can be compared exactly.
  EXPECT_EQ(kind_runs(seen), (std::vector<std::string>{"install:metadata", "install:files", "install:natives",
                                                       "install:java", "install:done", "started", "log", "exited"}));
  const auto files = of_kind(seen, "install:files");
  // Progress has to end at its total, in files and in bytes, or a progress bar would stop short of
  // full.
  EXPECT_EQ(files.back().number("done_files"), files.back().number("total_files"));
  EXPECT_EQ(files.back().number("done_bytes"), files.back().number("total_bytes"));
  const auto java = of_kind(seen, "install:java");
  EXPECT_EQ(java.back().number("done"), java.back().number("total"));
  EXPECT_EQ(seen.back().number("code"), 3u);
  EXPECT_EQ(seen.back().text("crashReport"), path_text(*exit->crash_report));

  const auto out = log_lines(seen, "stdout");
  EXPECT_THAT(out, Contains("jvm -Xmx1536M"));
  EXPECT_THAT(out, Contains("jvm -Djava.library.path=" + path_text(data / "versions/1.20.1/natives")));
  const std::vector<std::string> expected_args{"arg --username", "arg Steve", "arg --version", "arg 1.20.1",
                                               "arg --gameDir", "arg " + path_text(game_dir)};
  // Looks at six arguments in a row from the first one on, so a value that slipped behind the
  // wrong option is noticed.
  const auto first_arg = std::ranges::find(out, "arg --username");
  ASSERT_NE(first_arg, out.end());
  EXPECT_EQ(std::vector<std::string>(first_arg, first_arg + 6), expected_args);
  EXPECT_EQ(out.back(), "bye");
  EXPECT_EQ(log_lines(seen, "stderr"), (std::vector<std::string>{"warning one", "warning two"}));

  // The game's own classpath: libraries allowed on this system, the natives jars among them, then
  // the game jar, each a file on disk between the system's separators.
  const auto classpath = line_after(out, "classpath ");
  EXPECT_THAT(classpath, HasSubstr(path_text(data / "libraries" / game_guava)));
  EXPECT_THAT(classpath, Not(HasSubstr("java-objc-bridge")));
  EXPECT_TRUE(classpath.ends_with(path_text(data / "versions/1.20.1/1.20.1.jar"))) << classpath;
  const auto separator = qm::platform::classpath_separator(qm::platform::current_platform());
  // Opens up the classpath as the JVM would and looks for each entry on disk. An entry for a
  // library that was never fetched fails here, although the fake game may not need it.
  for (const auto entry : std::views::split(std::string_view(classpath), separator)) {
    const std::string_view text(entry.begin(), entry.end());
    // A path made from char8_t text is read as UTF-8 on every system; from plain char, Windows
    // would use its own code page.
    EXPECT_TRUE(fs::is_regular_file(fs::path(std::u8string(text.begin(), text.end())))) << text;
  }
  const fs::path natives = data / "versions/1.20.1/natives";
  EXPECT_TRUE(fs::is_regular_file(natives / native_library_file("lwjgl")));
  EXPECT_TRUE(fs::is_regular_file(natives / native_library_file("lwjgl-glfw")));
  EXPECT_EQ(read_file(natives / native_library_file("legacy64")), "legacy natives");
  // The folder is left out when the natives are unpacked, so what lies there is library files and
  // not the metadata of their jars.
  EXPECT_FALSE(fs::exists(natives / "META-INF"));
  for (const auto& path : fake.requested_paths()) {
    // Natives of other systems must not even be downloaded, which a look at the classpath alone
    // would not show.
    for (const auto& foreign : foreign_natives_classifiers()) EXPECT_THAT(path, Not(HasSubstr(foreign)));
  }

  EXPECT_EQ(tickets, 1);
  EXPECT_EQ(logs.with_message("could not get a join ticket", qm::log::Level::warn).size(), 1u);
  const auto played = read_instance(data.path(), instance->id);
  ASSERT_TRUE(played);
  // A lower bound, because the time the fake game takes to start and stop may add to its sleep.
  EXPECT_GE(played->play_time_secs, 1u);
  ASSERT_TRUE(played->last_played);
  EXPECT_GE(*played->last_played, started_at);
  EXPECT_EQ(played->name, "My World");
  // Playing an instance leaves the remembered version alone; that is for a start without an
  // instance, as the next test shows.
  EXPECT_FALSE(load_settings(data.path())->last_version);

  expect_second_install_fetches_nothing(loader::Vanilla{});
}

TEST_F(LaunchEndToEnd, PlainPlayRemembersTheVersionAndACleanExitHasNoCrashReport) {
  const fs::path game_dir = data / "instances" / "vanilla";
  // The script asks for a report but sets no exit code, so the game ends with 0. This separates "a
  // report exists" from "the game crashed".
  write_game_script(game_dir, "crash=yes\n");
  const auto exit = launch({loader::Vanilla{}, game_version, game_dir, std::nullopt, std::nullopt});
  ASSERT_TRUE(exit) << exit.error().message();
  EXPECT_EQ(*exit, (GameExit{0, std::nullopt}));
  // The exact text is compared, so the absent report has to be sent as null and not left out.
  EXPECT_EQ(channel.messages.back(), R"({"event":"exited","data":{"code":0,"crashReport":null}})");
  // It ran in its game folder: the report it wrote there is only not looked for.
  EXPECT_FALSE(fs::is_empty(game_dir / "crash-reports"));
  // The request names no memory and there is no instance, so the 2048 from the settings applies.
  EXPECT_THAT(log_lines(events(), "stdout"), Contains("jvm -Xmx2048M"));
  EXPECT_EQ(load_settings(data.path())->last_version, game_version);
}

TEST_F(LaunchEndToEnd, FabricStartsThroughItsProfileWithItsLibrariesInPlaceOfTheGames) {
  // The loader's files have to be on offer before the launch, which fetches them while installing.
  fake.serve_fabric();
  const auto instance = create_instance_on_disk(data.path(), "Fabric", game_version, loader::Fabric{fabric_version});
  ASSERT_TRUE(instance);
  const auto exit = launch({instance->loader, game_version, instance_game_dir(data.path(), instance->id),
                            instance->id, std::nullopt});
  ASSERT_TRUE(exit) << exit.error().message();
  EXPECT_EQ(exit->code, 0);

  const auto seen = events();
  EXPECT_EQ(kind_runs(seen), (std::vector<std::string>{"install:metadata", "install:files", "install:natives",
                                                       "install:java", "install:done", "started", "log", "exited"}));
  const auto out = log_lines(seen, "stdout");
  // Being the first line of output, it shows that the loader's main class was started and not the
  // game's.
  EXPECT_EQ(out.front(), "loader fabric");
  EXPECT_THAT(out, Contains("jvm -Dqm.loader=fabric"));
  const auto classpath = line_after(out, "classpath ");
  EXPECT_THAT(classpath, HasSubstr(path_text(data / "libraries" / loader_guava)));
  // Both the game and the loader bring this library in different versions. Two of them on one
  // classpath would leave the choice to their order, so the game's is replaced.
  EXPECT_THAT(classpath, Not(HasSubstr("guava-31.1-jre")));
  // The replaced jar is not downloaded either, so the merge has to happen before the list of files
  // is made.
  EXPECT_THAT(fake.requested_paths(), Not(Contains(std::string("/libraries/") + game_guava)));
  // The checksum of this library is fetched from the file that lies beside the jar in the Maven
  // repository.
  EXPECT_THAT(fake.requested_paths(), Contains("/maven/qm/fake/loader/1.0/loader-1.0.jar.sha1"));
  EXPECT_TRUE(fs::is_regular_file(data / "versions/fabric-loader-0.14.21-1.20.1/fabric-loader-0.14.21-1.20.1.json"));

  expect_second_install_fetches_nothing(loader::Fabric{fabric_version});
}

TEST_F(LaunchEndToEnd, ForgeIsInstalledWithTheGamesJavaAndStartsThroughItsDocument) {
  fake.serve_forge();
  const auto instance = create_instance_on_disk(data.path(), "Forge", game_version, loader::Forge{forge_version});
  ASSERT_TRUE(instance);
  const auto exit = launch({instance->loader, game_version, instance_game_dir(data.path(), instance->id),
                            instance->id, std::nullopt});
  ASSERT_TRUE(exit) << exit.error().message();
  EXPECT_EQ(exit->code, 0);

  const auto seen = events();
  // Java is installed before the processors because they run on it. The second "install:files" is
  // the loader's own files, which come after those of the game.
  EXPECT_EQ(kind_runs(seen),
            (std::vector<std::string>{"install:metadata", "install:files", "install:natives", "install:java",
                                      "install:files", "install:processors", "install:done", "started", "log",
                                      "exited"}));
  const auto processors = of_kind(seen, "install:processors");
  // There is one processor but two events, so progress is also reported once before the last event
  // gives 1 of 1.
  ASSERT_EQ(processors.size(), 2u);
  EXPECT_EQ(processors.back().number("done"), 1u);
  EXPECT_EQ(processors.back().number("total"), 1u);
  // Written by the processor itself, so it proves that the processor ran and did not just get
  // counted.
  EXPECT_EQ(read_file(data / "forge-processor.txt"), "made by forge");
  EXPECT_EQ(read_file(data / "versions/forge-1.20.1-47.2.0/.installed"), "ok");

  const auto out = log_lines(seen, "stdout");
  EXPECT_EQ(out.front(), "loader forge");
  EXPECT_THAT(out, Contains("arg --launchTarget"));
  const auto classpath = line_after(out, "classpath ");
  EXPECT_THAT(classpath, HasSubstr(path_text(data / "libraries/qm/fake/loader/1.0/loader-1.0.jar")));
  EXPECT_THAT(classpath, Not(HasSubstr("guava-31.1-jre")));

  // With the installation marked as finished, the second round must not run the processors again,
  // which the list of stages in this check would show.
  expect_second_install_fetches_nothing(loader::Forge{forge_version});
}

// A Windows user folder is often named in the user's own script; a narrow path there would go through
// the ANSI code page and name another folder, or none. Java 17 cannot open a jar below a name with
// characters beyond U+FFFF (its jar URLs fail to decode them), so the emoji folder is installed into,
// and the game played from the Cyrillic one.
TEST_F(LaunchEndToEnd, InstallsAndPlaysUnderAFolderNamedOutsideAscii) {
  const struct {
    std::string folder_name;
    bool played;
  } cases[] = {{"Пользователь", true}, {"🎮 игры", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder_name);
    // The channel is shared by the cases, and the log lines of the first would otherwise be mixed
    // with those of the second.
    channel.messages.clear();
    const fs::path folder = data.path() / qm::platform::utf8_path(c.folder_name) / "Quillmarsh";
    Settings settings;
    settings.nickname = "Steve";
    // Each case has a data folder of its own below the temporary one, so the settings stored by
    // the fixture do not count here. The folder does not exist yet and comes into being with this
    // call.
    ASSERT_TRUE(store_settings(folder, settings));
    const auto instance = create_instance_on_disk(folder, "Мир 🎮", game_version, loader::Vanilla{});
    ASSERT_TRUE(instance) << instance.error().message();
    const fs::path game_dir = instance_game_dir(folder, instance->id);
    const auto platform = qm::platform::current_platform();

    if (c.played) {
      // Built by hand because the fixture's context points at the temporary folder itself and not
      // at the one named by the case.
      const LaunchContext context{client, folder, platform, fake.services(), {}};
      const auto exit =
          launch_game(context, channel, {loader::Vanilla{}, game_version, game_dir, instance->id, std::nullopt}, std::nullopt);
      ASSERT_TRUE(exit) << exit.error().message();
      // The errors of the game are added to the message, since the exit code alone would not tell
      // why java could not start.
      EXPECT_EQ(exit->code, 0) << testing::PrintToString(log_lines(events(), "stderr"));
      const auto out = log_lines(events(), "stdout");
      // The game received its folder as an argument and printed it back, so the name survived the
      // way to the new process and back through its output.
      EXPECT_THAT(out, Contains("arg " + qm::platform::path_utf8(game_dir)));
      EXPECT_THAT(line_after(out, "classpath "), HasSubstr(path_text(folder / "libraries" / game_guava)));
    } else {
      const auto installed =
          install_version(client, folder, game_version, loader::Vanilla{}, 8, platform, channel, fake.services());
      ASSERT_TRUE(installed) << installed.error().message();
      // Without a launch, the files on disk are the proof: the java and a library have to be found
      // through the same non-ASCII path.
      EXPECT_TRUE(fs::is_regular_file(installed->java));
      EXPECT_TRUE(fs::is_regular_file(folder / "libraries" / game_guava));
    }

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data.path())) names.push_back(qm::platform::path_utf8(entry.path().filename()));
    // The names are read back from the file system, not from the path used to create them, so a
    // folder made under a garbled name would be found out. Other entries may lie beside it.
    EXPECT_THAT(names, Contains(c.folder_name));
    EXPECT_TRUE(fs::is_regular_file(folder / "versions" / game_version / (std::string(game_version) + ".jar")));
    const auto kept = read_instance(folder, instance->id);
    ASSERT_TRUE(kept) << kept.error().message();
    // The name of the instance goes through its file on disk, so this covers the text written
    // there as well as the path.
    EXPECT_EQ(kept->name, "Мир 🎮");
    EXPECT_EQ(load_settings(folder)->nickname, "Steve");
  }
}

}  // namespace
