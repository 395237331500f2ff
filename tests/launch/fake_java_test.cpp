// The stand-in java, which runs the fake game and the processor where no JDK runs, against the JDK
// it stands in for: for the same command lines in the same folder, the same exit, the same output and
// the same files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/fs.hpp"
#include "platform/process/process.hpp"
#include "tests/support/fake_game.hpp"
#include "tests/support/java_processor.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using testing::StartsWith;

// What one run leaves behind, in a form that two runs can be compared by. The exit stays -1 when
// the process did not start or ended without an exit code.
struct Ran {
  int exit = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // below the working folder; crash reports by count
};

class FakeJava : public testing::Test {
 protected:
  // The jars lie beside the working folder, not in it, so emptying that folder between runs leaves
  // them in place and they are not counted among the files a run made.
  FakeJava() {
    write_file(temp / "client.jar", fake_game_jars().client);
    write_file(temp / "loader.jar", fake_game_jars().loader);
    write_file(temp / "processor.jar", processor_jar_bytes());
  }

  std::string jar(std::string_view name) const { return core::path_text(temp / name); }

  // Runs `java` with the arguments in a fresh working folder that holds `script` as fake-game.properties.
  Ran run(const fs::path& java, const std::vector<std::string>& args, const std::string& script) const {
    std::error_code ignored;
    // Both javas run in the same folder, so paths they print agree. Emptying it first keeps the
    // files of the run before from being credited to this one.
    fs::remove_all(work, ignored);
    fs::create_directories(work);
    if (!script.empty()) write_file(work / "fake-game.properties", script);
    // With no input connected, a program that reads gets the end of its input at once and does not
    // wait. Output and errors are piped apart because they are compared by different rules.
    auto output = platform::run_process(platform::Command{.program = java,
                                                          .args = args,
                                                          .working_dir = work,
                                                          .in = platform::StreamMode::null,
                                                          .out = platform::StreamMode::pipe,
                                                          .err = platform::StreamMode::pipe});
    EXPECT_TRUE(output) << output.error().text();
    // The check above has already failed the test; the empty result lets the remaining cases run.
    if (!output) return {};
    Ran ran{output->status.code.value_or(-1), output->out, output->err, {}};
    for (const auto& entry : fs::recursive_directory_iterator(work)) {
      if (!entry.is_regular_file()) continue;
      // The generic form has "/" on every system, which the prefix check below and the keys of the
      // map depend on.
      const auto relative = entry.path().lexically_relative(work).generic_string();
      if (relative == "fake-game.properties") continue;
      if (relative.starts_with("crash-reports/")) {
        // Adds one mark per report, so two reports give "11". Two runs then agree when they wrote
        // equally many, whatever the reports are called and whatever they contain.
        ran.files["crash reports"] += "1";
      } else {
        ran.files[relative] = read_file(entry.path());
      }
    }
    return ran;
  }

  TempDir temp;
  // Has to stand after temp, as members are initialized in the order of declaration and this one
  // is built from it.
  fs::path work = temp / "work";
};

TEST_F(FakeJava, AnswersEachCommandLineAsTheJdkDoes) {
  const std::string both = jar("client.jar") + ":" + jar("loader.jar");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string script;
  };
  // The cases hold no expected results, since the JDK supplies them. They vary the spelling of the
  // classpath option, include an argument with a blank and an empty one, and cover failures such
  // as a class that is not on the classpath.
  const std::vector<Case> cases{
      {"the game with JVM options of every kind",
       {"-Xmx512M", "-Dqm.x=1", "-XX:+UseG1GC", "--add-opens", "java.base/java.lang=ALL-UNNAMED", "-p",
        temp.path().string(), "-cp", both, game_main_class, "--username", "Steve", "two words", ""},
       ""},
      {"the game following its script", {"-classpath", jar("client.jar"), game_main_class}, "exit = 3\ncrash=yes\n"},
      {"the loader with its property", {"-Dqm.loader=fabric", "-cp", both, loader_main_class, "--launchTarget"}, ""},
      {"the loader without it", {"--class-path", both, loader_main_class}, ""},
      {"the loader without the game", {"-cp", jar("loader.jar"), loader_main_class}, ""},
      {"entries joined by another separator", {"-cp", jar("loader.jar") + ";" + jar("client.jar"), game_main_class},
       ""},
      {"a classpath without the class", {"-cp", jar("processor.jar"), game_main_class}, ""},
      {"a processor writing files",
       {"-cp", jar("processor.jar"), processor_main_class, "--write", "out/a.txt", "made", "--append", "log.txt",
        "one", "--append", "log.txt", "two"},
       ""},
      {"a processor recording what it sees",
       {"-cp", jar("processor.jar") + ":" + jar("client.jar"), processor_main_class, "--record", "record.txt", "x",
        "{NOPE}"},
       ""},
      {"a failing processor", {"-cp", jar("processor.jar"), processor_main_class, "--fail", "3"}, ""},
      {"a killed processor", {"-cp", jar("processor.jar"), processor_main_class, "--kill"}, ""},
      {"an unknown step", {"-cp", jar("processor.jar"), processor_main_class, "--explode"}, ""},
  };
  for (const auto& c : cases) {
    // The JDK goes first and its files are read into the result before the second run wipes the
    // folder.
    const Ran jdk = run(test_java(), c.args, c.script);
    const Ran stand_in = run(stand_in_java(), c.args, c.script);
    EXPECT_EQ(stand_in.exit, jdk.exit) << c.name;
    EXPECT_EQ(stand_in.out, jdk.out) << c.name;
    // The JDK adds a stack trace below an exception's line.
    EXPECT_THAT(jdk.err, StartsWith(stand_in.err)) << c.name;
    EXPECT_EQ(stand_in.err.empty(), jdk.err.empty()) << c.name;
    EXPECT_EQ(stand_in.files, jdk.files) << c.name;
  }
}

}  // namespace
}  // namespace qm::test
