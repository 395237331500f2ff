// staff_grant: the GrantInput read from the argument and sent with exactly its keys ("user_ids"
// only when not empty, "currency" only when given, nothing filled in or trimmed), its refusals
// before anything is sent, and the GrantResult reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/commands/staff/wallet.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {
namespace {

// Calls staff_grant against a fake server that answers what it has been told to and keeps the
// requests it receives. The tests follow the command's stages: a readable input is compared with
// the body that was sent, an unreadable one must leave the server without a request, and an
// unusable answer must end as a decode failure. The answer for a path has to be set before the
// call that needs it. Requests add up over a test, so counts include those of earlier calls.
const std::string grants = "/api/v1/admin/grants";

class Grant : public ApiCommandTest {
 protected:
  Grant() : ApiCommandTest(desktop::staff_wallet_commands) {}
};

TEST_F(Grant, SendsTheInputWithOnlyTheKeysItHolds) {
  struct Case {
    std::string input;
    std::string body;
  };
  // Bodies are compared as text, so key order counts: it is alphabetical whatever the input's
  // order. The last case starts with currency and is sent as amount, currency, note, to, user_ids.
  // It also loses the unknown "id", and its ids without hyphens, in braces and with the urn prefix
  // all become lower case with hyphens. Its first and third ids are the same UUID and both are
  // sent, so duplicates are kept.
  const std::vector<Case> cases{
      {R"({"to":"everyone","amount":100,"note":"gift"})", R"({"amount":100,"note":"gift","to":"everyone"})"},
      {R"({"to":"users","user_ids":[],"amount":0,"note":""})", R"({"amount":0,"note":"","to":"users"})"},
      {R"({"to":"admins","amount":-3,"note":" keep ","currency":null})",
       R"({"amount":-3,"note":" keep ","to":"admins"})"},
      {R"({"to":"moderators","amount":5,"note":"n","currency":"gems"})",
       R"({"amount":5,"currency":"gems","note":"n","to":"moderators"})"},
      {R"({"to":"","amount":5,"note":"n","currency":""})", R"({"amount":5,"currency":"","note":"n","to":""})"},
      {R"({"currency":"coins","note":"n","amount":1,"to":"owners","id":"x","user_ids":["5A0C4B3E1F2D4E5F8A9B0C1D2E3F4A5B",)"
       R"("{00000000-0000-0000-0000-0000000000ff}","urn:uuid:5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b"]})",
       R"({"amount":1,"currency":"coins","note":"n","to":"owners","user_ids":["5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b",)"
       R"("00000000-0000-0000-0000-0000000000ff","5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b"]})"},
  };
  // This one answer serves all the cases; its nested "extra" must be skipped, leaving only
  // accounts in the reply.
  server.answer(grants, Answer::with_body(200, R"({"accounts":3,"extra":{"a":[1,{"b":null}]}})"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(call("staff_grant", R"({"input":)" + cases[i].input + "}"), Reply(Ok{R"({"accounts":3})"}))
        << cases[i].input;
    const auto sent = server.requests_to(grants);
    // After case i the server holds i + 1 requests, so a call that sent none or two stops the test
    // here, before back() could read an empty vector.
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_EQ(sent.back().method, "POST");
    EXPECT_EQ(sent.back().body, cases[i].body);
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer access-1");
  }
}

TEST_F(Grant, InputsThatCannotBeReadSendNothing) {
  struct Case {
    std::string args;
    std::string detail_start;
  };
  // A null user_ids is refused, while a null currency counts as not given in the test above. One
  // bad id refuses the whole list, even after a good one.
  const std::vector<Case> cases{
      {R"({})", "command staff_grant missing required key input"},
      {R"({"input":"everyone"})", R"(invalid type: string "everyone", expected struct GrantInput)"},
      {R"({"input":{"amount":1,"note":"n"}})", "missing field `to`"},
      {R"({"input":{"to":"users","amount":1}})", "missing field `note`"},
      {R"({"input":{"to":"users","amount":1,"note":null}})", "invalid type: null, expected a string"},
      {R"({"input":{"to":"users","note":"n"}})", "missing field `amount`"},
      {R"({"input":{"to":"users","amount":1.5,"note":"n"}})", "invalid type: floating point `1.5`"},
      {R"({"input":{"to":"users","amount":"5","note":"n"}})", R"(invalid type: string "5")"},
      {R"({"input":{"to":"users","amount":1,"note":"n","user_ids":null}})", "invalid type: null, expected a sequence"},
      {R"({"input":{"to":"users","amount":1,"note":"n","user_ids":["5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","nope"]}})",
       "UUID parsing failed: "},
      {R"({"input":{"to":"users","amount":1,"note":"n","user_ids":[7]}})", "invalid type: integer `7`"},
      {R"({"input":{"to":"users","amount":1,"note":"n","currency":false}})", "invalid type: boolean `false`"},
  };
  for (const Case& c : cases) {
    const std::string text = refusal_text(call("staff_grant", c.args));
    // The refusal names `input` even when the fault lies in a field inside it; the field shows
    // only in the detail.
    const std::string start = "invalid args `input` for command `staff_grant`: " + c.detail_start;
    EXPECT_EQ(text.rfind(start, 0), 0u) << c.args << " -> " << text;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Grant, AnAnswerWithoutAccountsFailsWithDecode) {
  const std::string input = R"({"input":{"to":"everyone","amount":1,"note":"n"}})";
  // Columns count the characters read: {"total":3} is 11 long, and the absence of accounts is
  // known only at its closing brace. An array fills the fields by position, so in [3, 4] the 3
  // becomes accounts and the 4 is left over.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"total":3})", "missing field `accounts` at line 1 column 11"},
      {"null", "invalid type: null, expected struct GrantResult at line 1 column 4"},
      {"[3, 4]", "trailing characters"},
  };
  for (const auto& [answer, start] : cases) {
    server.answer(grants, Answer::with_body(200, answer));
    const std::string message = decode_message(call("staff_grant", input));
    EXPECT_EQ(message.rfind(start, 0), 0u) << answer << " -> " << message;
  }
}

}  // namespace
}  // namespace qm::test
