// The five user actions: method, path and exact body of each, the role mapping, the trims, "until"
// only when it is a text, and the replies (the updated summary, or null for the sessions).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/staff_users/staff_fixture.hpp"

namespace qm::test {
namespace {

// Kept without the API prefix, as the cases expect; tests that register answers directly have to
// put "/api/v1" in front.
const std::string users = "/admin/users/" + user_id;

// One action and the request it must cause. The name becomes part of the test's name and so has to
// be unique.
struct ActionCase {
  std::string name;
  std::string command;
  // Begins with a comma when not empty, because it is pasted straight after the id. With "" the
  // arguments are the id alone.
  std::string args;  // besides "id"
  std::string method;
  std::string path;  // under the API prefix
  std::string body;  // "" when none is sent
};

// Lets GoogleTest print a failing case by name and not as raw bytes.
void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

class Actions : public StaffTest, public testing::WithParamInterface<ActionCase> {};

// The server answers "moderator" whatever role was asked for, so the expected reply proves that
// the summary comes from the answer and is not echoed from the arguments. The unknown key "extra"
// must not reach the UI.
TEST_P(Actions, SendOneRequestWithExactlyItsBody) {
  const auto& c = GetParam();
  server.answer("/api/v1" + c.path, Answer::with_body(200, user_json(R"(,"role":"moderator","extra":1)")));
  // The id is given in capitals and without dashes, yet the request is expected under the path
  // built from user_id, so the command has to bring it into canonical form.
  const std::string args = fmt::format(R"({{"id":"5A0C4B3E1F2D4E5F8A9B0C1D2E3F4A5B"{}}})", c.args);
  EXPECT_EQ(call(c.command, args), Reply(Ok{user_reply("moderator")}));
  const RecordedRequest sent = only_request(c.path);
  EXPECT_EQ(sent.method, c.method);
  EXPECT_EQ(sent.query, "");
  EXPECT_EQ(sent.body, c.body);
  // A request without a body must have no Content-Type at all, which nullopt stands for; an empty
  // header would not match.
  EXPECT_EQ(sent.header("Content-Type"), c.body.empty() ? std::nullopt : std::optional<std::string>("application/json"));
  EXPECT_EQ(sent.header("Authorization"), "Bearer access-1");
  EXPECT_EQ(server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Staff, Actions,
    testing::Values(
        ActionCase{"RoleAdmin", "staff_set_role", R"(,"role":"admin")", "PUT", users + "/role", R"({"role":"admin"})"},
        ActionCase{"RoleModerator", "staff_set_role", R"(,"role":"moderator")", "PUT", users + "/role",
                   R"({"role":"moderator"})"},
        ActionCase{"RoleCapitalised", "staff_set_role", R"(,"role":"Admin")", "PUT", users + "/role",
                   R"({"role":"player"})"},
        ActionCase{"RoleUnknown", "staff_set_role", R"(,"role":"owner")", "PUT", users + "/role",
                   R"({"role":"player"})"},
        ActionCase{"RoleEmpty", "staff_set_role", R"(,"role":"")", "PUT", users + "/role", R"({"role":"player"})"},
        ActionCase{"RolePaddedAdmin", "staff_set_role", R"(,"role":" admin")", "PUT", users + "/role",
                   R"({"role":"player"})"},
        ActionCase{"RolePlayer", "staff_set_role", R"(,"role":"player")", "PUT", users + "/role",
                   R"({"role":"player"})"},
        ActionCase{"BanWithoutUntil", "staff_ban", R"(,"reason":" \t spam\n")", "POST", users + "/ban",
                   R"({"reason":"spam"})"},
        ActionCase{"BanUntilNull", "staff_ban", R"(,"reason":"spam","until":null)", "POST", users + "/ban",
                   R"({"reason":"spam"})"},
        ActionCase{"BanUntilEmpty", "staff_ban", R"(,"reason":"spam","until":"")", "POST", users + "/ban",
                   R"({"reason":"spam","until":""})"},
        ActionCase{"BanUntilUntouched", "staff_ban", R"(,"reason":"a  b","until":" 2026-12-14T20:00:00Z ")", "POST",
                   users + "/ban", R"({"reason":"a  b","until":" 2026-12-14T20:00:00Z "})"},
        ActionCase{"BanReasonOfWhiteSpace", "staff_ban", R"(,"reason":"\u3000\u00a0 \r\n")", "POST", users + "/ban",
                   R"({"reason":""})"},
        ActionCase{"Unban", "staff_unban", "", "DELETE", users + "/ban", ""},
        ActionCase{"NicknameTrimmed", "staff_set_nickname", R"(,"nickname":"\u2003Alex Steve\t")", "PUT",
                   users + "/nickname", R"({"nickname":"Alex Steve"})"},
        ActionCase{"NicknameUnchecked", "staff_set_nickname", R"(,"nickname":"x\"")", "PUT", users + "/nickname",
                   R"({"nickname":"x\""})"}),
    [](const testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

// A fixture without a parameter, because TEST_F supplies none and GetParam would have nothing to
// return.
class Sessions : public StaffTest {};

TEST_F(Sessions, RevokingRepliesNullAndSendsNoBody) {
  const std::string path = "/api/v1" + users + "/sessions";
  // The id in braces is one more accepted spelling, and it too must lead to the canonical path.
  const std::string args = R"({"id":"{5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b}"})";
  struct Case {
    Answer answer;
    bool accepted;  // replies null; otherwise fails with "decode"
  };
  // An empty body is fine with 204 but not with 200, where null has to be written out; the white
  // space around it does not matter.
  const std::vector<Case> cases{
      {Answer::with_body(204, ""), true},
      {Answer::with_body(200, " null\n"), true},
      {Answer::with_body(200, ""), false},
      {Answer::with_body(200, "{}"), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    server.answer(path, cases[i].answer);
    const Reply reply = call("staff_revoke_user_sessions", args);
    if (cases[i].accepted) {
      EXPECT_EQ(reply, Reply(Ok{"null"})) << i;
    } else {
      // decode_message returns this marker for a reply that is not a decode error, so being
      // different from it is the proof of one. The wording itself is not checked here.
      EXPECT_NE(decode_message(reply), "<not a decode error>") << i;
    }
    const auto sent = server.requests_to(path);
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_EQ(sent.back().method, "DELETE");
    EXPECT_EQ(sent.back().body, "");
  }
}

class ActionRefusals : public StaffTest {};

// A null role is refused although any text is accepted as a role, and a number for "until" is
// refused although null is allowed. The last id is one digit short in its final group.
TEST_F(ActionRefusals, ArgumentsThatCannotBeReadSendNothing) {
  const std::vector<std::pair<std::string, std::string>> bad{
      {"staff_set_role", R"({"id":")" + user_id + R"("})"},
      {"staff_set_role", R"({"id":")" + user_id + R"(","role":null})"},
      {"staff_set_role", R"({"id":"x","role":"admin"})"},
      {"staff_ban", R"({"id":")" + user_id + R"(","until":"2026-01-01T00:00:00Z"})"},
      {"staff_ban", R"({"id":")" + user_id + R"(","reason":"r","until":5})"},
      {"staff_ban", R"({"id":")" + user_id + R"(","reason":null})"},
      {"staff_unban", R"({})"},
      {"staff_set_nickname", R"({"id":")" + user_id + R"(","nickname":7})"},
      {"staff_revoke_user_sessions", R"({"id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5"})"},
  };
  expect_refused_before_sending(bad);
}

// First a refusal by the server, whose code and message pass through, then a 200 whose user lacks
// a required key. The second must become a decode error and not a summary with gaps.
TEST_F(ActionRefusals, TheServersRefusalReachesTheUiUnchanged) {
  server.answer("/api/v1" + users + "/ban",
                Answer::with_body(409, R"({"error":{"code":"cannot_ban_admin","message":"admins cannot be banned"}})"));
  EXPECT_EQ(call("staff_ban", R"({"id":")" + user_id + R"(","reason":"r"})"),
            Reply(CommandError{"cannot_ban_admin", "admins cannot be banned"}));
  server.answer("/api/v1" + users + "/role", Answer::with_body(200, R"({"email":"e"})"));
  EXPECT_EQ(decode_message(call("staff_set_role", R"({"id":")" + user_id + R"(","role":"admin"})")).rfind(
                "missing field `platform_user_id`", 0),
            0u);
}

}  // namespace
}  // namespace qm::test
