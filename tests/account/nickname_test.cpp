// The account's game nickname copied into "settings.json" by the commands that obtain the account.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings.hpp"

#include "tests/account/account_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

// Runs account commands against a scripted server and then checks three things: the reply, the
// settings file on disk and the captured log. The parameterized test sets up the file and the
// login answer first, calls the command, and then follows one of two paths. Where the nickname
// should be stored, it parses the file; where it should not, it compares the raw bytes or checks
// that no file exists. The later tests cover an equal nickname, other commands, and an account
// served without a data folder.
const std::string other_settings =
    R"({"nickname":"OLD","memoryMb":6144,"concurrency":3,"lastVersion":"1.20.1","proxyMode":"manual","proxyUrl":"http://127.0.0.1:3128"})";

struct NicknameCase {
  std::string name;
  std::optional<std::string> settings;  // none: no file
  std::optional<std::string> profile;   // the account's game nickname
  std::optional<std::string> nickname_after;  // none: the file is not rewritten
  std::string warning;                  // empty: none
};

// One login per table row; the fields of the row decide which of the checks below apply.
class RememberNickname : public AccountTest, public testing::WithParamInterface<NicknameCase> {};

TEST_P(RememberNickname, FollowsTheAccountOrLeavesTheFileAsItWas) {
  const NicknameCase& c = GetParam();
  if (c.settings) write_file(settings_file(), *c.settings);
  server.answer("/api/v1/auth/login", Answer::with_body(200, session_with("a", "r", c.profile)));
  // Capture starts after the setup and before the call, so the warnings counted below come from
  // the command.
  LogCapture log;

  // The view points into the row's own string, which outlives the test body.
  const std::optional<std::string_view> profile = c.profile ? std::optional<std::string_view>(*c.profile) : std::nullopt;
  // The reply is the same in all rows: a nickname that cannot be saved, or settings that cannot be
  // read, must not turn a good login into an error.
  EXPECT_EQ(call("account_login", R"({"login":"steve","password":"pw"})"), Reply(Ok{me_reply(profile)}));

  if (c.nickname_after) {
    auto settings = core::load_settings(data_dir());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->nickname, *c.nickname_after);
    // The expected settings are the row's original text, parsed, with just the nickname replaced.
    // Comparing whole structs catches a lost field: in OtherFieldsKept, OLD becomes Steve while
    // memoryMb must still be 6144.
    if (c.settings) {
      auto before = json::read<core::Settings>(*c.settings);
      ASSERT_TRUE(before);
      before->nickname = *c.nickname_after;
      EXPECT_EQ(*settings, *before);
    }
  } else if (c.settings) {
    // A byte comparison, so even rewriting the same values in another layout fails.
    EXPECT_EQ(read_file(settings_file()), *c.settings);
  } else {
    EXPECT_FALSE(std::filesystem::exists(settings_file()));
  }

  const auto warned = log.with_message(c.warning.empty() ? "<none>" : c.warning, log::Level::warn);
  EXPECT_EQ(warned.size(), c.warning.empty() ? 0u : 1u);
  for (const auto& event : warned) {
    EXPECT_EQ(event.target, "quillmarsh_launcher_lib::commands");
    EXPECT_TRUE(event.field("error").has_value());
  }
  if (c.warning.empty()) {
    EXPECT_TRUE(log.with_message("could not read settings").empty());
    EXPECT_TRUE(log.with_message("could not save the account nickname").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Account, RememberNickname,
    testing::Values(
        NicknameCase{"NoGameProfile", other_settings, std::nullopt, std::nullopt, ""},
        NicknameCase{"NoGameProfileNoFile", std::nullopt, std::nullopt, std::nullopt, ""},
        NicknameCase{"EmptyIsReplaced", R"({"nickname":"","memoryMb":2048})", "Steve_1", "Steve_1", ""},
        NicknameCase{"MissingFileGetsOne", std::nullopt, "Steve_1", "Steve_1", ""},
        NicknameCase{"OtherFieldsKept", other_settings, "Steve", "Steve", ""},
        NicknameCase{"LetterCaseCounts", R"({"nickname":"steve"})", "Steve", "Steve", ""},
        NicknameCase{"TooLong", other_settings, "Abcdefghijklmnopq", std::nullopt, "could not save the account nickname"},
        NicknameCase{"BadCharacter", other_settings, "Ste-ve", std::nullopt, "could not save the account nickname"},
        NicknameCase{"MalformedSettings", R"({"nickname":)", "Steve", std::nullopt, "could not read settings"}),
    [](const auto& info) { return info.param.name; });

// The odd spacing in the JSON is deliberate: a rewrite in another layout would change the bytes
// even though the nickname stays Steve.
TEST_F(AccountTest, AnEqualNicknameLeavesTheFileUntouched) {
  const std::string settings = R"({ "nickname" : "Steve" })";
  write_file(settings_file(), settings);
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/profiles/me", Answer::with_body(200, me_json("Steve")));
  EXPECT_EQ(call("account_me"), Reply(Ok{me_reply("Steve")}));
  EXPECT_EQ(read_file(settings_file()), settings);
}

// The rows share one data folder and run in order, so the distinct names show that each command
// wrote its own: FromRegister has to replace FromMe. The typed nickname is "n", which proves that
// the stored name comes from the server's answer.
TEST_F(AccountTest, EveryCommandThatObtainsTheAccountRemembersItsNickname) {
  sign_in("access-1", "refresh-1");
  const struct {
    std::string command;
    std::string args;
    std::string path;
    std::string answer;
  } cases[] = {
      {"account_me", "{}", "/api/v1/profiles/me", me_json("FromMe")},
      {"account_register", R"({"email":"e","password":"p","nickname":"n"})", "/api/v1/auth/register",
       session_with("a", "r", "FromRegister")},
      {"account_change_nickname", R"({"nickname":"n"})", "/api/v1/profiles/me/nickname", me_json("FromRename")},
  };
  for (const auto& c : cases) {
    server.answer(c.path, Answer::with_body(200, c.answer));
    ASSERT_TRUE(std::holds_alternative<Ok>(call(c.command, c.args))) << c.command;
    auto settings = core::load_settings(data_dir());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->nickname, "From" + std::string(c.command == "account_me"         ? "Me"
                                                         : c.command == "account_register" ? "Register"
                                                                                          : "Rename"));
  }
}

TEST_F(AccountTest, WithoutADataFolderTheAccountIsStillReplied) {
  // The commands are served again before the call, and the reply is the sole check, since there is
  // no folder to inspect.
  serve(desktop::account_commands);
  server.answer("/api/v1/auth/login", Answer::with_body(200, session_with("a", "r", "Steve")));
  EXPECT_EQ(call("account_login", R"({"login":"steve","password":"pw"})"), Reply(Ok{me_reply("Steve")}));
}

}  // namespace
}  // namespace qm::test
