// The developer driver qm-invoke run as a child process, as a developer runs it: against the launch
// tests' fake services through a --services file, one command per run, its lines and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs.hpp"
#include "core/instances/store.hpp"
#include "core/java/adoptium.hpp"
#include "core/json/json.hpp"
#include "tests/commands/game_fixture.hpp"
#include "tests/support/qm_invoke_fixture.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class QmInvoke : public QmInvokeTest {
 protected:
  // The base class is built first, then fake, and then this body runs, so the fake server's
  // addresses are known by the time they are written to the file.
  QmInvoke() : QmInvokeTest(QM_INVOKE, player_settings) { write_services_file(services_file, service_addresses(fake)); }

  FakeGameServices fake;
};

TEST_F(QmInvoke, CreatesAnInstanceThenPlaysItPrintingEveryEventBeforeTheGameExit) {
  // Each invoke is its own process, so the instance reaches the play command below through the
  // data folder alone.
  const auto created =
      invoke({"create_instance", R"({"name":"My World","version":"1.20.1","loader":{"kind":"vanilla"}})"});
  EXPECT_EQ(created.exit, 0) << created.err;
  EXPECT_THAT(created.lines, ElementsAre(StartsWith(R"(ok {"id":"my-world","name":"My World","version":"1.20.1",)")));

  const auto played = invoke({"play_instance", R"({"instanceId":"my-world"})"});
  EXPECT_EQ(played.exit, 0) << played.err;
  ASSERT_FALSE(played.lines.empty());
  EXPECT_EQ(played.lines.back(), R"(ok {"code":0,"crashReport":null})");
  std::vector<std::string> messages;
  // The last line is the answer and the ones before it are events. Stopping at line + 1 needs at
  // least one line, which the ASSERT above ensures.
  for (auto line = played.lines.begin(); line + 1 != played.lines.end(); ++line) {
    ASSERT_THAT(*line, StartsWith("event ")) << *line;
    // Drops the six characters of "event " and leaves the JSON message.
    messages.push_back(line->substr(6));
  }
  const auto seen = read_events(messages);
  // Repeated events of one kind count as one run: "log" stands here once although the game writes
  // several lines.
  EXPECT_EQ(kind_runs(seen), (std::vector<std::string>{"install:metadata", "install:files", "install:natives",
                                                       "install:java", "install:done", "started", "log", "exited"}));
  const auto out = log_lines(seen, "stdout");
  // The instance was created without a memory limit, so the 2048 MiB of the player's settings
  // apply.
  EXPECT_THAT(out, Contains("jvm -Xmx2048M"));
  EXPECT_THAT(out, Contains("arg Steve"));
  EXPECT_EQ(log_lines(seen, "stderr"), (std::vector<std::string>{"warning one", "warning two"}));
  // The exit is the very last message, so no log line may come after it.
  EXPECT_EQ(messages.back(), R"({"event":"exited","data":{"code":0,"crashReport":null}})");

  EXPECT_THAT(fake.requested_paths(), Contains(manifest_path));
  // Read from disk after the child has ended, so the play time was really stored.
  EXPECT_TRUE(core::read_instance(data, "my-world")->last_played);
  // Nobody is signed in: the join ticket is not asked for, and the start goes on with a warning.
  EXPECT_THAT(played.err, HasSubstr("could not get a join ticket"));
  EXPECT_TRUE(fake.server.requests_to("/api/v1/auth/join-ticket").empty());
}

// The whole road on the system the driver runs on: the served version installed with this system's
// natives and runtime archive, the game started with its classpath joined by this system's
// separator, its log streamed and its exit reported.
TEST_F(QmInvoke, PlaysAServedVersionWithThisSystemsNativesRuntimeAndClasspath) {
  // The expectations below follow the host system, because the driver runs as a real program on
  // it.
  const auto platform = qm::platform::current_platform();
  const bool windows = platform.os == "windows";
  const fs::path game_dir = data / "instances" / "vanilla";
  // The fake game takes its exit code from this file in its game folder. The 3 comes back in the
  // answer and in the exited event.
  write_file(game_dir / "fake-game.properties", "exit=3\n");

  const auto played = invoke({"play", R"({"versionId":"1.20.1"})"});
  // The driver's own exit code tells whether the command succeeded. A game that ends with 3 is
  // still a successful play, so this stays 0.
  EXPECT_EQ(played.exit, 0) << played.err;
  ASSERT_FALSE(played.lines.empty());
  EXPECT_EQ(played.lines.back(), R"(ok {"code":3,"crashReport":null})");
  std::vector<std::string> messages;
  for (auto line = played.lines.begin(); line + 1 != played.lines.end(); ++line) messages.push_back(line->substr(6));
  const auto seen = read_events(messages);
  EXPECT_EQ(kind_runs(seen), (std::vector<std::string>{"install:metadata", "install:files", "install:natives",
                                                       "install:java", "install:done", "started", "log", "exited"}));

  // The runtime of this system, as its archive kind, unpacked with its own launcher name.
  const auto asked = fake.server.requests_to("/v3/assets/latest/17/hotspot");
  // Exactly one request for the runtime, and the ASSERT also guards asked[0] below.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_THAT(asked[0].query, HasSubstr(fmt::format("os={}&architecture={}", core::adoptium_os(platform),
                                                    core::adoptium_architecture(platform))));
  EXPECT_THAT(fake.requested_paths(), Contains(windows ? "/java/jre17.zip" : "/java/jre17.tar.gz"));
  EXPECT_TRUE(fs::is_regular_file(data / "java/17/bin" / qm::platform::java_executable_name(platform)));
  // This system's natives and no other's; every asset object.
  const fs::path natives = data / "versions/1.20.1/natives";
  // The file name depends on the system: lwjgl is lwjgl.dll on Windows and liblwjgl.so elsewhere.
  for (const char* name : {"lwjgl", "lwjgl-glfw", "legacy64"}) {
    EXPECT_TRUE(fs::is_regular_file(natives / (windows ? fmt::format("{}.dll", name) : fmt::format("lib{}.so", name))))
        << name;
  }
  for (const auto& path : fake.requested_paths()) {
    for (const auto& foreign : foreign_natives_classifiers(platform)) EXPECT_THAT(path, Not(HasSubstr(foreign)));
  }
  std::size_t objects = 0;
  // The walk also visits subfolders. Each entry adds 1 if it is a file and 0 if not.
  for (const auto& entry : fs::recursive_directory_iterator(data / "assets/objects")) objects += entry.is_regular_file();
  EXPECT_EQ(objects, distinct_assets);

  // The game saw every library and then the game jar, each a file, between this system's separators.
  const auto out = log_lines(seen, "stdout");
  const auto classpath = std::ranges::find_if(out, [](const std::string& line) { return line.starts_with("classpath "); });
  ASSERT_NE(classpath, out.end());
  std::vector<std::string> entries;
  // "classpath " is 10 characters long, and what follows is split at the system's separator.
  for (const auto entry : std::views::split(std::string_view(*classpath).substr(10),
                                            qm::platform::classpath_separator(platform))) {
    entries.emplace_back(entry.begin(), entry.end());
  }
  // Joined with another separator, the text would not split into this many entries.
  ASSERT_GT(entries.size(), 10u) << *classpath;
  for (const auto& entry : entries) {
    // The text is turned into a u8string so that it is read as UTF-8. On Windows a path made from
    // a plain string would use the local code page.
    EXPECT_TRUE(fs::is_regular_file(fs::path(std::u8string(entry.begin(), entry.end())))) << entry;
  }
  EXPECT_EQ(entries.back(), core::path_text(data / "versions/1.20.1/1.20.1.jar"));
  EXPECT_THAT(entries, Contains(core::path_text(data / "libraries" / game_guava)));
  EXPECT_THAT(out, Contains("arg " + core::path_text(game_dir)));
  EXPECT_EQ(out.back(), "bye");
  EXPECT_EQ(log_lines(seen, "stderr"), (std::vector<std::string>{"warning one", "warning two"}));
  EXPECT_EQ(messages.back(), R"({"event":"exited","data":{"code":3,"crashReport":null}})");
}

TEST_F(QmInvoke, TheServicesFileAlsoPointsTheCommunityApiAndTheUpdateCheckAtItsAddresses) {
  const auto status = invoke({"server_status"});
  EXPECT_EQ(status.exit, 0) << status.err;
  // The fake server has no community API and answers 404, which is reported as a degraded state
  // and not as a failed command.
  EXPECT_THAT(status.lines, ElementsAre(StartsWith(R"(ok {"state":"degraded","url":")" + fake.server.base_url())));
  EXPECT_EQ(fake.server.requests_to("/health").size(), 1u);

  const auto update = invoke({"self_update_check"});
  // The check itself fails against this server. What counts is the single request below, which
  // shows that the address from the file was used.
  EXPECT_EQ(update.exit, 1) << update.err;
  EXPECT_THAT(update.lines, ElementsAre(StartsWith(R"(error {"code":"update",)")));
  EXPECT_EQ(fake.server.requests_to("/launcher/latest.json").size(), 1u);
}

TEST_F(QmInvoke, ErrorsAndRefusalsHaveTheirOwnLinesAndExitCodes) {
  // The first byte is not valid UTF-8, so this payload cannot pass for JSON text.
  write_file(temp / "payload.bin", "\x89PNG");
  // The message as the reply's JSON writes it, without its closing quote: the reason follows.
  auto missing = json::to_json("I/O error at " + core::path_text(data / "instances/missing/instance.json"));
  missing.pop_back();
  struct Case {
    std::vector<std::string> words;
    int exit;
    std::string line_start;
  };
  // The three kinds of answer map to exit codes: 0 with "ok", 1 with "error" when the command ran
  // and failed, and 2 with "refused" when the command is unknown or its arguments do not fit.
  const std::vector<Case> cases{
      {{"play_instance", R"({"instanceId":"missing"})"},
       1,
       R"(error {"code":"disk","message":)" + missing},
      // A channel named in the arguments is kept.
      {{"repair_instance", R"({"onEvent":9,"instanceId":"Bad_ID"})"},
       1,
       R"(error {"code":"core","message":"invalid setting: bad instance id: Bad_ID"})"},
      {{"play_instance"},
       2,
       "refused invalid args `instanceId` for command `play_instance`: command play_instance missing required key "
       "instanceId"},
      {{"play_instance", "--bytes", core::path_text(temp / "payload.bin")},
       2,
       "refused invalid args `instanceId` for command `play_instance`: command play_instance expected a value for "
       "key instanceId but the IPC call used a bytes payload"},
      {{"no_such_command"}, 2, "refused Command no_such_command not found"},
      {{"app_info"}, 0, R"(ok {"launcherVersion":"0.1.0",)"},
  };
  for (const auto& c : cases) {
    const auto run = invoke(c.words);
    EXPECT_EQ(run.exit, c.exit) << c.words[0] << ": " << run.err;
    // ElementsAre with one matcher also demands that there is no other line, so none of these runs
    // may print an event.
    EXPECT_THAT(run.lines, ElementsAre(StartsWith(c.line_start))) << c.words[0];
  }
}

TEST_F(QmInvoke, AServicesFileOrCommandLineItCannotUseStopsItBeforeAnyCommandRuns) {
  const fs::path bad = temp / "bad.json";
  struct Case {
    std::string services;  // the file's text; empty: no file at all
    std::string complaint;
  };
  // A misspelt key, a value of the wrong type and a key given twice each stop the driver. None is
  // skipped or settled by taking one of the values.
  const std::vector<Case> cases{
      {R"({"gameManifset":"http://127.0.0.1:1"})", "unknown service `gameManifset`"},
      {R"({"api":5})", "the address of `api` must be a text"},
      {R"({"api":"http://127.0.0.1:1","api":"http://127.0.0.1:2"})", "service `api` given twice"},
      {R"(["http://127.0.0.1:1"])", "must hold one JSON object"},
      {"", "no services file at"},
  };
  const std::string create = R"({"name":"Never","version":"1.20.1","loader":{"kind":"vanilla"}})";
  for (const auto& c : cases) {
    std::error_code ignored;
    // Removes the file of the case before, so the case with empty text really runs without one.
    fs::remove(bad, ignored);
    if (!c.services.empty()) write_file(bad, c.services);
    const auto run = invoke_with(bad, {"create_instance", create});
    // 64 stands apart from the 0, 1 and 2 of command answers: the driver stopped before it had an
    // answer, so its output has no lines and the complaint goes to the error stream.
    EXPECT_EQ(run.exit, 64) << c.services;
    EXPECT_TRUE(run.lines.empty()) << c.services;
    EXPECT_THAT(run.err, HasSubstr(c.complaint));
  }
  // An unknown option, a word too many, and --bytes with nothing after it.
  for (const auto& words : std::vector<std::vector<std::string>>{
           {"--verbose", "create_instance", create}, {"create_instance", create, "extra"}, {"--bytes"}}) {
    const auto run = invoke(words);
    EXPECT_EQ(run.exit, 64) << words[0];
    EXPECT_THAT(run.err, HasSubstr("usage: qm-invoke"));
  }
  // create_instance is the command in these runs because it would have left this folder behind had
  // it been carried out.
  EXPECT_FALSE(fs::exists(data / "instances"));
}

}  // namespace
}  // namespace qm::test
