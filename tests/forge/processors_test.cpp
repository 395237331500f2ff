/*
 * Runs installer processors as real Java processes inside a temporary data folder and checks what
 * they leave behind. The fixture installs a small processor jar and builds the variable table; a
 * test then describes a processor by its arguments, expected outputs and sides. Control goes from
 * selecting client processors, through the check for current outputs, to starting Java and
 * verifying the result. Text files written by the helper program show which processors ran and in
 * what order, while a recording channel captures the progress events.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cctype>

#include "core/download/digest.hpp"
#include "core/fs.hpp"
#include "core/forge/processor_text.hpp"
#include "core/forge/processors.hpp"
#include "tests/support/digests.hpp"
#include "tests/support/installer_jars.hpp"
#include "tests/support/java_processor.hpp"
#include "tests/support/runtime_helpers.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
using namespace qm::test;
namespace fs = std::filesystem;

constexpr const char* processor_coordinate = "qm.test:processor:1.0";

// Builds the exact JSON text of a progress event. The doubled braces are fmt escapes for literal
// ones, so (0, 3) ends in "done":0,"total":3}}.
std::string processors_event(std::uint64_t done, std::uint64_t total) {
  return fmt::format(R"({{"event":"install","data":{{"stage":"processors","done":{},"total":{}}}}})", done, total);
}

// Leaving sides out differs from passing an empty list: an absent list lets the processor run on
// the client, an empty one excludes it.
Processor processor(std::vector<std::string> args, std::map<std::string, std::string> outputs = {},
                    std::optional<std::vector<std::string>> sides = std::nullopt) {
  return Processor{.jar = processor_coordinate, .args = std::move(args), .outputs = std::move(outputs),
                   .sides = std::move(sides)};
}

class Processors : public testing::Test {
 protected:
  Processors() {
    // The jar must sit at the Maven path of processor_coordinate, because run_processor finds it
    // through the coordinate and is never given this path.
    put_jar(library("qm/test/processor/1.0/processor-1.0.jar"), processor_jar_bytes());
    // OUT starts with a slash and so resolves to work/out.txt in the temporary folder. OUT_SHA is
    // quoted, which makes it a literal: the SHA-1 of the text "made".
    auto table = processor_variables(dir.path(), {{"OUT", {"/out.txt"}}, {"OUT_SHA", {fmt::format("'{}'", sha1_hex("made"))}}},
                                     "1.20.1", dir / "installer.jar", dir / "work");
    EXPECT_TRUE(table);
    variables = *table;
  }

  fs::path library(std::string_view relative) const { return dir / "libraries" / relative; }
  // A missing log reads as empty, so a test can compare the text even if no processor has run.
  std::string log() const { return fs::exists(dir / "log.txt") ? read_file(dir / "log.txt") : ""; }
  std::expected<void, CoreError> run_one(const Processor& p) const { return run_processor(run, p, variables); }

  // The folder has to be declared before run, since members are initialised in declaration order
  // and run takes its path from dir. It is also destroyed last of the three.
  TempDir dir;
  ProcessorRun run{dir.path(), test_java(), qm::platform::current_platform()};
  ProcessorVariables variables;
};

TEST(ClientProcessors, SelectsAbsentSidesAndListsNamingClient) {
  // Sides are compared exactly, so "Client" does not match. One matching name in a longer list is
  // enough, and the input order is kept.
  const std::vector<Processor> all{
      {.jar = "none"},
      {.jar = "client", .sides = std::vector<std::string>{"client"}},
      {.jar = "both", .sides = std::vector<std::string>{"server", "client"}},
      {.jar = "server", .sides = std::vector<std::string>{"server"}},
      {.jar = "empty", .sides = std::vector<std::string>{}},
      {.jar = "Client", .sides = std::vector<std::string>{"Client"}},
  };
  std::vector<std::string> chosen;
  for (const auto* p : client_processors(all)) chosen.push_back(p->jar);
  EXPECT_EQ(chosen, (std::vector<std::string>{"none", "client", "both"}));
}

TEST_F(Processors, OutputsAreCurrentOnlyWhenEveryFileHasItsDigest) {
  write_file(dir / "a.txt", "alpha");
  write_file(dir / "b.txt", "beta");
  const std::string a_sha256 = sha256_hex("alpha");
  const auto current = [&](std::map<std::string, std::string> outputs) {
    return outputs_current(processor({}, std::move(outputs)), variables, dir.path());
  };
  // Without outputs there is nothing to prove the work was done, so such a processor is never
  // current.
  EXPECT_FALSE(current({}));
  EXPECT_TRUE(current({{"{ROOT}/a.txt", sha1_hex("alpha")}, {"{ROOT}/b.txt", sha1_hex("beta")}}));
  // The digest may be quoted like a data literal, may be SHA-1 or SHA-256, and may use upper case.
  // A key without {ROOT} is taken relative to the data folder, as a.txt shows.
  EXPECT_TRUE(current({{"{ROOT}/a.txt", "'" + sha1_hex("alpha") + "'"}}));
  EXPECT_TRUE(current({{"a.txt", a_sha256}}));
  EXPECT_TRUE(current({{"{ROOT}/a.txt", upper(sha1_hex("alpha"))}}));
  // One wrong digest spoils the whole set: a.txt matches, but b.txt holds "beta" and is listed
  // with the digest of "alpha".
  EXPECT_FALSE(current({{"{ROOT}/a.txt", sha1_hex("alpha")}, {"{ROOT}/b.txt", sha1_hex("alpha")}}));
  EXPECT_FALSE(current({{"{ROOT}/missing.txt", sha1_hex("")}}));
  // The path exists but is a folder, which cannot count as an output file.
  EXPECT_FALSE(current({{"{ROOT}", sha1_hex("")}}));
}

TEST_F(Processors, ReadMainClassNeedsAManifestWithAMainClassLine) {
  const auto jar = library("qm/test/processor/1.0/processor-1.0.jar");
  const auto main_class = read_main_class(jar);
  ASSERT_TRUE(main_class) << main_class.error().message();
  EXPECT_EQ(*main_class, processor_main_class);

  // A jar without a manifest is a bad archive, whereas a manifest without the main class line is
  // reported below as an unsupported loader.
  const auto bare = put_jar(dir / "bare.jar", make_archive(ArchiveKind::zip, {ArchiveEntry::file("a.class", "x")}));
  const auto no_manifest = read_main_class(bare);
  ASSERT_FALSE(no_manifest);
  expect_bad_archive(no_manifest.error(), bare);

  const auto plain = put_jar(dir / "plain.jar", make_archive(ArchiveKind::zip, {ArchiveEntry::file(
                                                                               "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n")}));
  const auto no_main = read_main_class(plain);
  ASSERT_FALSE(no_main);
  EXPECT_EQ(no_main.error().message(), fmt::format("unsupported loader: no Main-Class in {}", path_text(plain)));

  // E9 followed by a newline is not valid UTF-8. This is an I/O error that carries the jar's path,
  // not a missing main class.
  const auto latin = put_jar(dir / "latin.jar", make_archive(ArchiveKind::zip, {ArchiveEntry::file(
                                                                               "META-INF/MANIFEST.MF", "Main-Class: Caf\xE9\n")}));
  const auto not_utf8 = read_main_class(latin);
  ASSERT_FALSE(not_utf8);
  ASSERT_TRUE(not_utf8.error().is<err::Io>()) << not_utf8.error().message();
  EXPECT_EQ(not_utf8.error().get<err::Io>()->path, latin);
}

TEST_F(Processors, RunsJavaInTheDataFolderWithTheClasspathAndResolvedArguments) {
  put_jar(library("qm/test/helper/2.0/helper-2.0.jar"), make_archive(ArchiveKind::zip, {ArchiveEntry::file("h", "h")}));
  // The first argument pair tells the helper where to record its run. The rest covers a known
  // variable, a data path, a library coordinate, an unknown variable and a malformed coordinate;
  // the last two must reach Java unchanged.
  Processor p = processor({"--record", "{ROOT}/record.txt", "{MINECRAFT_VERSION}", "{OUT}", "[qm.test:helper:2.0]",
                           "{NOPE}", "[two:parts]"});
  p.classpath = {"qm.test:helper:2.0"};
  const auto ran = run_one(p);
  ASSERT_TRUE(ran) << ran.error().message();
  const auto lines = split_lines(read_file(dir / "record.txt"));
  // The record holds the working folder, then the classpath, then the arguments one per line. The
  // processor's own jar comes before the listed classpath entries, joined by the platform's
  // separator.
  const std::vector<std::string> expected{
      path_text(dir.path()),
      fmt::format("{}{}{}", path_text(library("qm/test/processor/1.0/processor-1.0.jar")),
                  qm::platform::classpath_separator(run.platform), path_text(library("qm/test/helper/2.0/helper-2.0.jar"))),
      "1.20.1",
      path_text(dir / "work" / "out.txt"),
      path_text(library("qm/test/helper/2.0/helper-2.0.jar")),
      "{NOPE}",
      "[two:parts]",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(Processors, AProcessorWithCurrentOutputsIsSkippedOnTheSecondRun) {
  // The appended line counts the runs, and writing "made" produces a file whose digest equals
  // OUT_SHA. The second call therefore finds the output current and leaves a single "ran" in the
  // log.
  const Processor p = processor({"--append", "{ROOT}/log.txt", "ran", "--write", "{OUT}", "made"},
                                {{"{OUT}", "{OUT_SHA}"}});
  ASSERT_TRUE(run_one(p));
  EXPECT_EQ(read_file(dir / "work" / "out.txt"), "made");
  ASSERT_TRUE(run_one(p));
  EXPECT_EQ(log(), "ran\n");

  // Current outputs skip even a processor whose jar could never be started.
  Processor broken = p;
  // The outputs are checked before the coordinate is parsed. Reversing these steps would make a
  // finished installation fail here.
  broken.jar = "not a coordinate";
  EXPECT_TRUE(run_one(broken));
}

TEST_F(Processors, AProcessorWithoutOutputsRunsEveryTime) {
  const Processor p = processor({"--append", "{ROOT}/log.txt", "ran"});
  ASSERT_TRUE(run_one(p));
  ASSERT_TRUE(run_one(p));
  EXPECT_EQ(log(), "ran\nran\n");
}

TEST_F(Processors, FailuresOfTheJavaProcess) {
  // The number is how many stderr lines the helper prints before failing: 7 leaves the last five,
  // 2 leaves both and 0 leaves an empty tail. A killed process must also be reported as a failure,
  // although it has no output to quote.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--fail", "7"}, "e3 | e4 | e5 | e6 | e7"},
      {{"--fail", "2"}, "e1 | e2"},
      {{"--fail", "0"}, ""},
      {{"--kill"}, ""},
  };
  for (const auto& [args, tail] : cases) {
    const auto ran = run_one(processor(args));
    ASSERT_FALSE(ran) << args[0];
    EXPECT_EQ(ran.error().message(),
              fmt::format("could not start the game: installer step {} failed: {}", processor_coordinate, tail))
        << args[0];
  }

  // Java succeeds here but writes other.txt, so {OUT} is still missing afterwards. Success needs
  // both a clean exit and outputs with the right digests.
  const auto wrong = run_one(processor({"--write", "{ROOT}/other.txt", "made"}, {{"{OUT}", "{OUT_SHA}"}}));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(),
            fmt::format("could not start the game: installer step {} produced unexpected files", processor_coordinate));
}

TEST_F(Processors, FailuresBeforeJavaStarts) {
  Processor bad_jar = processor({});
  bad_jar.jar = "net.x:only-two";
  EXPECT_EQ(run_one(bad_jar).error().message(), "unsupported loader: bad coordinate net.x:only-two");

  Processor bad_classpath = processor({});
  // The first entry is well formed but its jar is not installed in this test. The error still
  // names the second entry, so malformed coordinates are reported ahead of absent files.
  bad_classpath.classpath = {"qm.test:helper:2.0", "../up:x:1"};
  EXPECT_EQ(run_one(bad_classpath).error().message(), "unsupported loader: bad coordinate ../up:x:1");

  // A valid coordinate whose jar is absent fails on reading the file, which gives an I/O error and
  // not an unsupported loader.
  Processor missing_jar = processor({});
  missing_jar.jar = "qm.test:absent:1.0";
  const auto absent = run_one(missing_jar);
  ASSERT_FALSE(absent);
  EXPECT_TRUE(absent.error().is<err::Io>()) << absent.error().message();

  // Only the Java path changes in this copy. A process that cannot start names the executable in
  // its message, where a failed run names the processor.
  ProcessorRun no_java = run;
  no_java.java = dir / "jre" / "bin" / "java";
  const auto not_started = run_processor(no_java, processor({}), variables);
  ASSERT_FALSE(not_started);
  ASSERT_TRUE(not_started.error().is<err::LaunchFailed>());
  EXPECT_TRUE(not_started.error().message().starts_with(
      fmt::format("could not start the game: {}: ", path_text(no_java.java))))
      << not_started.error().message();
}

TEST_F(Processors, TheStageReportsEachStartAndStopsAtTheFirstFailure) {
  const std::vector<Processor> three{
      processor({"--append", "{ROOT}/log.txt", "first"}),
      processor({"--append", "{ROOT}/log.txt", "server"}, {}, std::vector<std::string>{"server"}),
      processor({"--append", "{ROOT}/log.txt", "second"}, {}, std::vector<std::string>{"client"}),
      processor({"--append", "{ROOT}/log.txt", "third"}),
  };
  RecordingChannel channel;
  ASSERT_TRUE(run_client_processors(run, three, variables, channel));
  EXPECT_EQ(log(), "first\nsecond\nthird\n");
  // The server entry is left out of the total, giving 3 and not 4. One event goes out before each
  // start and a last one when all are done, hence four events for three processors.
  EXPECT_EQ(channel.messages, (std::vector<std::string>{processors_event(0, 3), processors_event(1, 3),
                                                         processors_event(2, 3), processors_event(3, 3)}));

  // The log is removed so that lines from the successful run cannot hide what the failing run did.
  fs::remove(dir / "log.txt");
  auto failing = three;
  // The replacement has no sides and so still counts as a client processor. It is the second to
  // start: events 0 and 1 are sent, then the failure ends the stage before "third" runs.
  failing[2] = processor({"--fail", "1"});
  RecordingChannel stopped;
  const auto result = run_client_processors(run, failing, variables, stopped);
  ASSERT_FALSE(result);
  EXPECT_EQ(log(), "first\n");
  EXPECT_EQ(stopped.messages, (std::vector<std::string>{processors_event(0, 3), processors_event(1, 3)}));

  // With no client processor left, one event with 0 of 0 still marks the stage, and the log keeps
  // only the line from the run before.
  RecordingChannel none;
  ASSERT_TRUE(run_client_processors(run, {three[1]}, variables, none));
  EXPECT_EQ(none.messages, std::vector<std::string>{processors_event(0, 0)});
  EXPECT_EQ(log(), "first\n");
}

}  // namespace
