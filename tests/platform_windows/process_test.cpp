/*
 * Starts a small child program, whose first argument picks what it does, and checks what crosses
 * the process boundary: arguments, exit codes, the three standard streams, the console, the
 * working folder and the environment. Most tests change a Command from child_command, run it to
 * its end through run_ok and compare what the child wrote on standard output. Tests that feed
 * input or read line by line use start_process and drive the child themselves. The last two tests
 * expect run_process to return an error instead of an output.
 */
#include "platform/process/process.hpp"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/windows/creation_flags.hpp"
#include "tests/platform_windows/support.hpp"

namespace qm::platform {
namespace {

using test::child_command;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::string_literals;

// A failed start is recorded as a test failure, yet the caller still gets an empty Output, so its
// own checks go on without reading a missing value. The error text is only evaluated when the
// expectation fails.
Output run_ok(const Command& command) {
  auto output = run_process(command);
  EXPECT_TRUE(output.has_value()) << output.error().text();
  return output ? *output : Output{};
}

// The child's C runtime splits its command line by rules of its own (backslashes count only
// before a quote), so each case is a way the quoting could go wrong.
TEST(WindowsProcess, ArgumentsArriveUnchanged) {
  const std::vector<std::string> args{
      "with space",       "quote\"inside",   "\"",           "\\\"",        "",
      "back\\slash",      "trailing\\",      "two\\\\",      "spaced end\\", R"(\\server\share\)",
      "tab\there",        "new\nline",       "ünï cödé Пользователь",         "%PATH%",
      "a&b|c>d^e",        "semi;colon",      "'single'",     "  ",          R"(C:\Program Files\x "y" z\)",
  };
  // As wmain receives them, and as our programs read them through the platform.
  for (const std::string reader : {"args", "utf8-args"}) {
    SCOPED_TRACE(reader);
    std::vector<std::string> mode{reader};
    mode.insert(mode.end(), args.begin(), args.end());
    const auto output = run_ok(child_command(mode));
    // Splitting at NUL bytes keeps the empty argument and the one holding a line break apart from
    // their neighbours, which splitting into lines could not do.
    EXPECT_EQ(test::split_at_nul(output.out), args);
  }
}

TEST(WindowsProcess, ExitCodeComesBack) {
  const struct {
    std::string code;
    int expected;
  } cases[] = {{"0", 0}, {"1", 1}, {"42", 42}, {"255", 255}, {"0xC0000005", static_cast<int>(0xC0000005)}};
  for (const auto& c : cases) {
    const auto output = run_ok(child_command({"exit", c.code}));
    EXPECT_EQ(output.status.code, c.expected) << c.code;
    EXPECT_FALSE(output.status.signal);
    EXPECT_EQ(output.status.success(), c.expected == 0);
  }
  EXPECT_EQ(exit_text(ExitStatus{3, std::nullopt}), "exit code 3");
  // 0xC0000005 does not fit a positive int, so the code is held as -1073741819; the text must
  // still show the unsigned hexadecimal form.
  EXPECT_THAT(exit_text(ExitStatus{static_cast<int>(0xC0000005), std::nullopt}), HasSubstr("(0xC0000005)"));
}

// Far more than a pipe holds, on both streams at once: a reader that drains one before the
// other deadlocks.
TEST(WindowsProcess, BothPipedStreamsAreReadToTheEnd) {
  // The extra 123 bytes make the total no multiple of 4096, so the last block is a partial one and
  // a lost tail would show.
  constexpr std::size_t bytes = 3 * 1024 * 1024 + 123;
  const auto output = run_ok(child_command({"flood", std::to_string(bytes)}));
  ASSERT_EQ(output.out.size(), bytes);
  ASSERT_EQ(output.err.size(), bytes);
  EXPECT_EQ(output.out.substr(4096, 2), "bb");
  // The letter moves on every 4096 bytes, lower case on standard output and upper case on standard
  // error. Here 3145851 / 4096 is 768, and 768 % 26 is 14, so the last byte must be 'O'.
  EXPECT_EQ(output.err.substr(bytes - 1), std::string(1, static_cast<char>('A' + (bytes / 4096) % 26)));
}

TEST(WindowsProcess, LinesArriveWithoutTheirEnds) {
  auto child = start_process(child_command({"lines"}));
  ASSERT_TRUE(child) << child.error().text();
  std::vector<std::pair<OutputStream, std::string>> lines;
  const auto status = child->stream_lines(
      [&](OutputStream stream, std::string_view line) { lines.emplace_back(stream, std::string(line)); });
  ASSERT_TRUE(status) << status.error().text();
  std::vector<std::string> out;
  std::vector<std::string> err;
  // The lines are sorted by stream before comparing, since two separate pipes give no fixed order
  // between them; only the order within each stream is checked.
  for (const auto& [stream, line] : lines) (stream == OutputStream::out ? out : err).push_back(line);
  // The blank line must be kept as an empty text, and the last line must arrive although no line
  // end follows it.
  EXPECT_THAT(out, ElementsAre("first", "second", "", "last without end"));
  EXPECT_THAT(err, ElementsAre("on error"));
}

TEST(WindowsProcess, PipedInputReachesTheChild) {
  auto command = child_command({"cat"});
  command.in = StreamMode::pipe;
  auto child = start_process(command);
  ASSERT_TRUE(child) << child.error().text();
  // The s suffix keeps the NUL and what follows it; a plain literal turned into a string would
  // stop at the NUL. The mixed line ends would show a text-mode conversion on the way.
  const std::string bytes = "one\r\ntwo\n\x00three"s;
  ASSERT_TRUE(child->write_stdin(bytes));
  const auto output = child->collect();
  ASSERT_TRUE(output) << output.error().text();
  EXPECT_EQ(output->out, bytes);
}

TEST(WindowsProcess, ChildGetsNoConsoleWindow) {
  // CREATE_NO_WINDOW is ignored beside either of these, and each shows a console or detaches.
  for (const bool lists_handles : {false, true}) {
    const DWORD flags = creation_flags(lists_handles);
    EXPECT_TRUE(flags & CREATE_NO_WINDOW);
    EXPECT_FALSE(flags & (CREATE_NEW_CONSOLE | DETACHED_PROCESS));
    // This flag tells CreateProcessW that the environment block is UTF-16; without it the system
    // would read the block as ANSI text.
    EXPECT_TRUE(flags & CREATE_UNICODE_ENVIRONMENT);
    // The system takes the startup structure for its extended form, which carries the attribute
    // list, only when this flag is set, so it must follow lists_handles exactly.
    EXPECT_EQ((flags & EXTENDED_STARTUPINFO_PRESENT) != 0, lists_handles);
  }
  // With a console of our own, a child started without the flag would share it.
  DWORD attached[4];
  // Zero means the call failed, as it does for a process without a console. With more than four
  // processes attached it returns the number needed, so the small array is enough for this
  // question.
  if (::GetConsoleProcessList(attached, 4) == 0) {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
  }
  for (const auto streams : {StreamMode::pipe, StreamMode::inherit}) {
    // Standard output stays piped in both rounds so the child's answer can be read; only the error
    // and input streams change.
    auto command = child_command({"console"});
    command.err = streams;
    command.in = streams;
    EXPECT_EQ(run_ok(command).out, "own");
  }
}

TEST(WindowsProcess, ProgramAndWorkingFolderOutsideAscii) {
  test::ScratchFolder scratch;
  const auto bin = scratch / "Программы и файлы";
  const auto work = scratch / "работа dossier é";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(work);
  const auto program = bin / "child ü.exe";
  // Running a copy puts the letters outside ASCII into the program's own path, so the start itself
  // and the path the child reports are both tested.
  std::filesystem::copy_file(test::child_program(), program);

  auto exe = child_command({"exe"});
  exe.program = program;
  EXPECT_EQ(run_ok(exe).out, test::utf8(program));

  auto cwd = child_command({"cwd"});
  cwd.program = program;
  cwd.working_dir = work;
  EXPECT_EQ(run_ok(cwd).out, test::utf8(work));
}

TEST(WindowsProcess, ExtraEnvironmentJoinsTheLaunchersOwn) {
  ::SetEnvironmentVariableW(L"QM_PLATFORM_INHERITED", L"from the launcher");
  ::SetEnvironmentVariableW(L"QM_PLATFORM_REPLACED", L"old");
  // An unsuccessful exit of the child becomes "<unset>", so a variable that did not arrive reads
  // differently from one that is empty.
  const auto value_in_child = [](const std::string& name) {
    auto command = child_command({"env", name});
    // Names are the same whatever their case, so the lower-case one replaces the inherited one.
    command.extra_env = {{"qm_platform_replaced", "first"},
                         {"QM_PLATFORM_ADDED", "hinzugefügt"},
                         {"Qm_Platform_Replaced", "new"}};
    const auto output = run_ok(command);
    return output.status.success() ? output.out : "<unset>";
  };
  EXPECT_EQ(value_in_child("QM_PLATFORM_INHERITED"), "from the launcher");
  EXPECT_EQ(value_in_child("QM_PLATFORM_ADDED"), "hinzugefügt");
  // Two extra entries match this inherited name when case is ignored, and the later one wins:
  // "old" gives way to "new", not to "first".
  EXPECT_EQ(value_in_child("QM_PLATFORM_REPLACED"), "new");
  ::SetEnvironmentVariableW(L"QM_PLATFORM_INHERITED", nullptr);
  ::SetEnvironmentVariableW(L"QM_PLATFORM_REPLACED", nullptr);
}

TEST(WindowsProcess, CommandsThatCannotStartAreErrors) {
  test::ScratchFolder scratch;
  const struct {
    std::filesystem::path program;
    std::optional<std::filesystem::path> working_dir;
    ProcessError::Step step;
    std::error_code reason;
  } cases[] = {
      {scratch / "missing.exe", std::nullopt, ProcessError::Step::start,
       std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())},
      {test::child_program(), scratch / "absent", ProcessError::Step::working_dir,
       std::make_error_code(std::errc::no_such_file_or_directory)},
      // cmd.exe would read the arguments of a batch file by rules of its own.
      {scratch / "run.bat", std::nullopt, ProcessError::Step::start,
       std::make_error_code(std::errc::invalid_argument)},
      {scratch / "RUN.CMD", std::nullopt, ProcessError::Step::start,
       std::make_error_code(std::errc::invalid_argument)},
  };
  for (const auto& c : cases) {
    auto command = child_command({"exit", "0"});
    command.program = c.program;
    command.working_dir = c.working_dir;
    // Neither batch file exists in the scratch folder, so invalid_argument instead of "file not
    // found" shows that the extension is judged before the file is looked for, and RUN.CMD shows
    // that its case does not matter.
    const auto output = run_process(command);
    ASSERT_FALSE(output) << test::utf8(c.program);
    EXPECT_EQ(output.error().step, c.step) << test::utf8(c.program);
    EXPECT_EQ(output.error().error, c.reason) << test::utf8(c.program) << ": " << output.error().text();
  }
}

TEST(WindowsProcess, TextsThatCannotBePassedAreRefused) {
  auto bad_utf8 = child_command({"args", "\xff\xfe"});
  // The explicit length of 3 keeps the NUL inside the argument. A Windows command line ends at its
  // first NUL, so such an argument could only arrive cut short.
  auto nul_argument = child_command({"args", std::string("a\0b", 3)});
  auto bad_name = child_command({"exit", "0"});
  // An environment entry is stored as name=value, so a name holding "=" would be read back as
  // variable A with the value "B=x".
  bad_name.extra_env = {{"A=B", "x"}};
  for (const auto& command : {bad_utf8, nul_argument, bad_name}) {
    const auto output = run_process(command);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().error, std::errc::invalid_argument);
  }
}

}  // namespace
}  // namespace qm::platform
