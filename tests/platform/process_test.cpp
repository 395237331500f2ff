/*
 * Starts a helper program in different modes and checks what run_process and start_process report
 * about it: exit status, arguments, environment, working folder, streams and start errors.
 * run_process covers a whole run in one call; start_process returns a child that can be fed
 * through write_stdin and is then finished with collect, which works once. Errors carry the step
 * that failed along with the system's code, so tests can tell a bad folder from a bad program.
 */
#include "platform/process/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/child_process.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::platform {
namespace {

using test::child_command;
using ::testing::HasSubstr;

// A failed start is recorded without ending the test, and an empty Output is returned so the
// caller's checks never dereference an error. The streamed error text is evaluated only when the
// expectation fails.
Output run_ok(const Command& command) {
  auto output = run_process(command);
  EXPECT_TRUE(output.has_value()) << output.error().text();
  return output ? *output : Output{};
}

TEST(Process, ExitCodeComesBack) {
  // 0 and 255 are the ends of the range: a POSIX wait status keeps only eight bits of the exit
  // code.
  for (int code : {0, 1, 42, 255}) {
    const auto output = run_ok(child_command({"exit", std::to_string(code)}));
    EXPECT_EQ(output.status.code, code);
    EXPECT_FALSE(output.status.signal);
    EXPECT_EQ(output.status.success(), code == 0);
  }
}

TEST(Process, DeathBySignalIsAFailureWithoutExitCode) {
  for (int signal : {SIGKILL, SIGTERM, SIGINT}) {
    const auto output = run_ok(child_command({"raise", std::to_string(signal)}));
    // Code and signal exclude each other, so a killed child must not look like one that exited
    // with 0.
    EXPECT_FALSE(output.status.code);
    EXPECT_EQ(output.status.signal, signal);
    EXPECT_FALSE(output.status.success());
    EXPECT_THAT(exit_text(output.status), HasSubstr("signal " + std::to_string(signal)));
  }
  EXPECT_EQ(exit_text(ExitStatus{3, std::nullopt}), "exit code 3");
}

TEST(Process, ArgumentsArriveUnchanged) {
  const std::vector<std::string> args{"with space", "quote\"inside", "'single'", "semi;colon",
                                      "",           "back\\slash\\", "new\nline", "ünï cödé",
                                      "$HOME",      "*",             "a|b&&c > d", "%PATH%"};
  std::vector<std::string> mode{"args"};
  mode.insert(mode.end(), args.begin(), args.end());
  const auto output = run_ok(child_command(mode));
  // NUL is the one byte an argument cannot contain, so splitting at it stays unambiguous for the
  // empty argument and the one with a newline.
  EXPECT_EQ(test::split_at_nul(output.out), args);
}

TEST(Process, WorkingFolderIsHonoured) {
  test::TempDir dir;
  auto command = child_command({"cwd"});
  command.working_dir = dir.path();
  // The child reports its folder with symbolic links resolved, so the expected path has to be
  // resolved too.
  EXPECT_EQ(run_ok(command).out, std::filesystem::canonical(dir.path()).string());
}

TEST(Process, RelativeProgramIsFoundFromTheLaunchersFolder) {
  test::TempDir dir;
  auto command = child_command({"cwd"});
  // The path is relative to the test's own folder while the child runs in another; looking it up
  // after the folder change would miss the program.
  command.program = std::filesystem::relative(QM_PLATFORM_CHILD);
  ASSERT_TRUE(command.program.is_relative());
  command.working_dir = dir.path();
  EXPECT_EQ(run_ok(command).out, std::filesystem::canonical(dir.path()).string());
}

TEST(Process, MissingWorkingFolderIsAnError) {
  test::TempDir dir;
  auto command = child_command({"exit", "0"});
  command.working_dir = dir / "absent";
  auto output = run_process(command);
  ASSERT_FALSE(output);
  // A missing program gives the same "no such file" code, so only the step shows that the folder
  // was at fault.
  EXPECT_EQ(output.error().step, ProcessError::Step::working_dir);
  EXPECT_THAT(output.error().text(), HasSubstr("No such file or directory"));
}

TEST(Process, ProgramThatCannotStartIsAnErrorWithTheSystemReason) {
  test::TempDir dir;
  test::write_file(dir / "not-executable", "#!/bin/sh\nexit 0\n");
  ::chmod((dir / "not-executable").c_str(), 0644);
  const struct {
    std::filesystem::path program;
    std::errc reason;
  } cases[] = {
      {dir / "missing", std::errc::no_such_file_or_directory},
      {dir / "not-executable", std::errc::permission_denied},
      {dir.path(), std::errc::permission_denied},
  };
  // A folder as program is refused with permission denied, like a file without the execute bit.
  // For a start error text() is the bare system message, with nothing added.
  for (const auto& c : cases) {
    auto command = child_command({});
    command.program = c.program;
    auto output = run_process(command);
    ASSERT_FALSE(output) << c.program;
    EXPECT_EQ(output.error().step, ProcessError::Step::start);
    EXPECT_EQ(output.error().error, c.reason) << c.program;
    EXPECT_EQ(output.error().text(), std::make_error_code(c.reason).message());
  }
}

TEST(Process, TextsThatCannotBePassedAreRefused) {
  // The explicit length 3 keeps the byte after the NUL. Passed on, this argument would reach the
  // child as "a", and the name "A=B" with value "x" would be read there as A with value "B=x".
  auto nul_argument = child_command({"args", std::string("a\0b", 3)});
  auto bad_name = child_command({"exit", "0"});
  bad_name.extra_env = {{"A=B", "x"}};
  auto empty_name = child_command({"exit", "0"});
  empty_name.extra_env = {{"", "x"}};
  for (const auto& command : {nul_argument, bad_name, empty_name}) {
    auto output = run_process(command);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().error, std::errc::invalid_argument);
  }
}

TEST(Process, ExtraEnvironmentJoinsTheLaunchersOwn) {
  test::ScopedEnv env;
  env.set("QM_PLATFORM_INHERITED", "from the launcher");
  env.set("QM_PLATFORM_REPLACED", "old");
  // The replaced name is given twice on top of the inherited "old"; the last entry wins, so the
  // child must see "new" and not "first".
  const auto value_in_child = [](const std::string& name) {
    auto command = child_command({"env", name});
    command.extra_env = {{"QM_PLATFORM_REPLACED", "first"},
                         {"QM_PLATFORM_ADDED", "added"},
                         {"QM_PLATFORM_REPLACED", "new"}};
    const auto output = run_ok(command);
    return output.status.success() ? output.out : "<unset>";
  };
  EXPECT_EQ(value_in_child("QM_PLATFORM_INHERITED"), "from the launcher");
  EXPECT_EQ(value_in_child("QM_PLATFORM_ADDED"), "added");
  EXPECT_EQ(value_in_child("QM_PLATFORM_REPLACED"), "new");
}

TEST(Process, BothStreamsAreReadWithoutDeadlock) {
  // Far more than the 64 KiB a Linux pipe holds by default, so a parent that drained one stream
  // before the other would hang.
  constexpr std::size_t mib = 1024 * 1024;
  const auto output = run_ok(child_command({"flood", std::to_string(mib)}));
  ASSERT_TRUE(output.status.success());
  ASSERT_EQ(output.out.size(), mib);
  ASSERT_EQ(output.err.size(), mib);
  // Each 4096-byte block repeats one letter, and the letter moves on with each block. At 8192, k
  // is 2, so out holds 'c' there and err holds 'C' at 12287. The size is a multiple of 4096, so at
  // + 4095 stays inside.
  for (std::size_t at = 0; at < mib; at += 4096) {
    const auto k = at / 4096;
    ASSERT_EQ(output.out[at], static_cast<char>('a' + k % 26)) << at;
    ASSERT_EQ(output.err[at + 4095], static_cast<char>('A' + k % 26)) << at;
  }
}

TEST(Process, NullStreamsGiveNothingAndTakeEverything) {
  auto reader = child_command({"cat"});
  // cat returns only at end of input, so this also shows that the child does not wait on the
  // test's own input.
  EXPECT_EQ(run_ok(reader).out, "");
  auto writer = child_command({"flood", std::to_string(1024 * 1024)});
  writer.out = StreamMode::null;
  writer.err = StreamMode::null;
  const auto output = run_ok(writer);
  EXPECT_TRUE(output.status.success());
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "");
}

TEST(Process, InheritedOutputGoesWhereTheLaunchersGoes) {
  test::TempDir dir;
  const int file = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  // Text still buffered by the test program would otherwise be written into the file after the
  // swap.
  std::fflush(stdout);
  // The copy is close-on-exec, so the child does not get it; dup2 clears that flag on the new
  // standard output, so the child does get the file.
  const int saved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  ::dup2(file, STDOUT_FILENO);
  auto command = child_command({"args", "to the launcher's output"});
  command.out = StreamMode::inherit;
  const auto output = run_process(command);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(file);
  // Assertions wait until standard output is restored, since a failed one returns at once and
  // would leave it redirected.
  ASSERT_TRUE(output);
  EXPECT_EQ(output->out, "");
  // 24 characters and the NUL that ends the argument make 25 bytes.
  EXPECT_EQ(test::read_file(dir / "out"), std::string("to the launcher's output\0", 25));
}

TEST(Process, ChildSeesOnlyItsThreeStandardStreams) {
  // One descriptor that other code left inheritable, besides our own pipes.
  const int stray = ::open("/dev/null", O_RDONLY);
  // A lower number would make the stray one of the standard streams and the check meaningless.
  ASSERT_GE(stray, 3);
  auto command = child_command({"fds"});
  command.in = StreamMode::pipe;
  const auto output = run_ok(command);
  ::close(stray);
  EXPECT_EQ(output.out, "0\n1\n2\n");
}

TEST(Process, StandardInputReachesTheChild) {
  auto command = child_command({"cat"});
  command.in = StreamMode::pipe;
  auto child = start_process(command);
  ASSERT_TRUE(child) << child.error().text();
  ASSERT_TRUE(child->write_stdin("hello\n"));
  ASSERT_TRUE(child->write_stdin("world"));
  // cat ends only when its input does, so collect() has to close the write end before it waits.
  const auto output = child->collect();
  ASSERT_TRUE(output);
  EXPECT_EQ(output->out, "hello\nworld");
}

TEST(Process, WritingToAChildThatStoppedReadingIsAnErrorNotASignal) {
  auto command = child_command({"exit", "0"});
  command.in = StreamMode::pipe;
  auto child = start_process(command);
  ASSERT_TRUE(child) << child.error().text();
  // More than a pipe holds, so the write outlives the child that never reads.
  const auto written = child->write_stdin(std::string(4 * 1024 * 1024, 'x'));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().step, ProcessError::Step::write);
  EXPECT_EQ(written.error().error, std::errc::broken_pipe);
  // A SIGPIPE that was merely blocked during the write would stay pending and strike once
  // unblocked, so none may be left over.
  sigset_t pending;
  ::sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  // The failed write does not use up the child: its exit status can still be collected.
  const auto output = child->collect();
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->status.success());
}

TEST(Process, WritingWithoutAPipedInputIsAnError) {
  auto child = start_process(child_command({"exit", "0"}));
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->write_stdin("x"));
  EXPECT_TRUE(child->collect());
  // A collected child cannot be waited for twice.
  EXPECT_FALSE(child->collect());
}

TEST(Process, DroppedChildIsReapedInTheBackground) {
  {
    // The child is dropped with its output unread, more than a default pipe holds, so it must
    // neither block forever nor stay behind as a zombie.
    auto child = start_process(child_command({"flood", "100000"}));
    ASSERT_TRUE(child);
  }
  EXPECT_TRUE(test::eventually([] { return test::children_of_this_process().empty(); }));
}

}  // namespace
}  // namespace qm::platform
