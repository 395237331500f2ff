/*
 * Calls app_info, offline_uuid and open_external by name through a DispatchHarness and checks the
 * answers, successes as JSON text and failures as command errors. Opening a link ends in another
 * process, so outside Windows a script takes the browser's place and leaves its arguments in a
 * file. That script must be on PATH before the command is called, and its file is read only
 * afterwards.
 */
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/desktop/shell_fixture.hpp"
#include "tests/support/path_texts.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::Ok;
using qm::test::DispatchHarness;
using qm::test::env_with_data_dir;

namespace {

TEST(AppInfo, NamesTheBuildAndTheDataFolder) {
  DispatchHarness shell(qm::desktop::built_commands(), env_with_data_dir("/home/p/Quillmarsh/Quillmarsh/data"));
  // The unknown argument is neither refused nor echoed. The expected os and arch are fixed text,
  // so they have to come from the given environment and not from the machine running the test.
  EXPECT_EQ(shell.call("app_info", R"({"ignored":true})"),
            Answer(Ok{R"({"launcherVersion":"0.1.0","coreVersion":"0.1.0",)"
                      R"("dataDir":"/home/p/Quillmarsh/Quillmarsh/data","os":"windows","arch":"x86_64"})"}));
}

TEST(AppInfo, WithoutADataFolderAnswersNull) {
  DispatchHarness shell(qm::desktop::built_commands(), env_with_data_dir(std::nullopt));
  EXPECT_EQ(shell.call("app_info", "{}"),
            Answer(Ok{R"({"launcherVersion":"0.1.0","coreVersion":"0.1.0","dataDir":null,)"
                      R"("os":"windows","arch":"x86_64"})"}));
}

TEST(AppInfo, UnrepresentableCharactersOfThePathBecomeReplacementCharacters) {
  DispatchHarness shell(qm::desktop::built_commands(), env_with_data_dir(qm::test::path_without_text("/home/", "/data")));
  const auto answer = shell.call("app_info", "{}");
  ASSERT_TRUE(std::holds_alternative<Ok>(answer));
  // EF BF BD is U+FFFD in UTF-8, expected twice between the readable parts of the path. The middle
  // piece is an ordinary literal because a raw one would keep the escapes as plain text.
  EXPECT_NE(std::get<Ok>(answer).json.find(R"("dataDir":"/home/)"
                                           "\xEF\xBF\xBD\xEF\xBF\xBD"
                                           R"(/data")"),
            std::string::npos)
      << std::get<Ok>(answer).json;
}

struct NicknameCase {
  std::string nickname;
  Answer answer;
};

TEST(OfflineUuid, DerivesTheUuidOfExactlyTheNicknameOrRefusesIt) {
  DispatchHarness shell;
  const auto invalid = [](std::string reason) {
    return Answer(CommandError{"core", "invalid nickname: " + reason});
  };
  // Letter case changes the UUID. Lengths 2 and 17 lie just outside 3 to 16. " Notch" has an
  // acceptable length of 6 and is refused for its space, which shows that nicknames are not
  // trimmed.
  const NicknameCase cases[] = {
      {"Notch", Ok{R"({"nickname":"Notch","offlineUuid":"b50ad385-829d-3141-a216-7e7d7539ba7f"})"}},
      {"notch", Ok{R"({"nickname":"notch","offlineUuid":"42653081-a90e-3475-b3d6-3550cdb43f8e"})"}},
      {"ab", invalid("length must be 3–16, got 2")},
      {"abcdefghijklmnopq", invalid("length must be 3–16, got 17")},
      {"No tch", invalid("character ' ' is not allowed")},
      {" Notch", invalid("character ' ' is not allowed")},
      {"Ñotch", invalid("character 'Ñ' is not allowed")},
  };
  for (const auto& c : cases) {
    qm::json::Object args;
    args.insert("nickname", c.nickname);
    EXPECT_EQ(shell.call("offline_uuid", qm::json::to_text(qm::json::Value(args))), c.answer) << c.nickname;
  }
}

// The browser is started through xdg-open found on PATH, which these tests replace; on Windows the
// shell opens it, which platform_windows tests with a stand-in for the shell call.
#if !defined(_WIN32)
// A stand-in for xdg-open that writes the count of its arguments and each of them to a file.
class FakeOpener {
 public:
  FakeOpener() {
    const auto script = dir_ / "xdg-open";
    qm::test::write_file(script, "#!/bin/sh\n"
                                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"" +
                                     (dir_ / "args.tmp").string() + "\"\n/bin/mv \"" + (dir_ / "args.tmp").string() +
                                     "\" \"" + (dir_ / "args").string() + "\"\n");
    ::chmod(script.c_str(), 0755);
    // The fake's folder comes first, so it is found before an installed xdg-open.
    env_.set("PATH", dir_.path().string() + ":/usr/bin:/bin");
  }

  // The opener runs detached, so its record is awaited with a generous bound.
  std::string arguments() const {
    const auto record = dir_ / "args";
    // At most 3000 waits of 10 ms, about 30 seconds, and no longer than needed once the file
    // appears.
    for (int i = 0; i < 3000 && !std::filesystem::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The fallback text cannot equal a record, so an opener that never ran fails the comparison
    // with a readable reason.
    return std::filesystem::exists(record) ? qm::test::read_file(record) : "(never started)";
  }
  // args.tmp counts too: a script caught between writing and renaming has already been started.
  bool started() const { return std::filesystem::exists(dir_ / "args") || std::filesystem::exists(dir_ / "args.tmp"); }

 private:
  qm::test::TempDir dir_;
  qm::test::ScopedEnv env_;
};

#endif

// The arguments go through the JSON writer because the addresses tried here contain quotes, tabs
// and line ends that need escaping.
Answer open(DispatchHarness& shell, const std::string& url) {
  qm::json::Object args;
  args.insert("url", url);
  return shell.call("open_external", qm::json::to_text(qm::json::Value(args)));
}

TEST(OpenExternal, RefusesAnythingButATrimmedHttpsAddressWithoutWhiteSpaceOrQuotes) {
#if !defined(_WIN32)
  FakeOpener opener;
#endif
  DispatchHarness shell;
  // The scheme must be lower case with both slashes, and white space inside the address covers
  // U+00A0, U+2003 and U+3000 as well as the plain space.
  const std::string refused[] = {"HTTPS://x", "Https://x", "http://x", "", " \t ", "ftp://x", "https:/x",
                                 "https://exa mple.com", "https://x\u00a0y", "https://x\u2003y", "mailto:a@b",
                                 "https://x\"y", "https://x\u3000y"};
  for (const auto& url : refused)
    EXPECT_EQ(open(shell, url), Answer(CommandError{"launcher", "only https links can be opened"})) << url;
#if !defined(_WIN32)
  EXPECT_FALSE(opener.started());
#endif
}

#if !defined(_WIN32)
struct OpenCase {
  std::string url;
  std::string handed_over;
};

TEST(OpenExternal, HandsTheTrimmedAddressToTheBrowserAsOneArgument) {
  const OpenCase cases[] = {
      {"  https://example.com/news?id=1&x=$(id)`id`;y|z&  ", "https://example.com/news?id=1&x=$(id)`id`;y|z&"},
      {"\u3000https://example.com/\u2028\n", "https://example.com/"},
      {"https://", "https://"},
  };
  for (const auto& c : cases) {
    // A new opener for each case, so the record of an earlier case cannot answer for this one.
    FakeOpener opener;
    DispatchHarness shell;
    EXPECT_EQ(open(shell, c.url), Answer(Ok{"null"})) << c.url;
    EXPECT_EQ(opener.arguments(), "1\n[" + c.handed_over + "]\n") << c.url;
  }
}

TEST(OpenExternal, ABrowserThatCannotBeStartedIsALauncherError) {
  qm::test::TempDir empty;
  qm::test::ScopedEnv env;
  // PATH holds just an empty folder, so xdg-open is missing whatever the machine has installed.
  env.set("PATH", empty.path().string());
  DispatchHarness shell;
  EXPECT_EQ(open(shell, "https://example.com"),
            Answer(CommandError{"launcher", "could not open the browser: xdg-open was not found on PATH"}));
}

#endif

}  // namespace
