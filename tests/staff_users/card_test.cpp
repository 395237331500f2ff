// staff_user: the card read in one pass (the summary's keys beside the four lists, in any order),
// its reply with the summary first, and the answers that give no card.
#include <gtest/gtest.h>

#include "tests/staff_users/staff_fixture.hpp"

namespace qm::test {
namespace {

// The id stands in the path in its canonical form. A request with the id in another form would go
// to a path that has no answer set.
const std::string card_path = "/api/v1/admin/users/" + user_id;
const std::string id_args = R"({"id":")" + user_id + R"("})";

// The summary keys that are required, without the optional ones, so the expected role falls back
// to "player".
const std::string summary_keys =
    R"("platform_user_id":")" + user_id + R"(","email":"steve@example.org","created_at":"2026-01-01T00:00:00Z")";
// The id is in upper case and "ip" is not part of a session in the reply. lists_reply expects the
// id in lower case and no "ip".
const std::string session_list =
    R"("sessions":[{"id":"7D444840-9DC0-11D1-B245-5FFDCE74FAD2","device_name":"PC","created_at":"s1","last_used_at":"s2","ip":"x"}])";
const std::string sign_in_list = R"("sign_ins":[{"success":false,"ip":"1.2.3.4","created_at":"t1"}])";
const std::string nickname_list =
    R"("nicknames":[{"old_nickname":"A","new_nickname":"B","by_staff":true,"changed_at":"t2"}])";
// The first ban leaves out the optional keys and adds an unknown one. The second has them all in
// another order, with spaces around the reason that must survive.
const std::string ban_list =
    R"("bans":[{"reason":"spam","created_at":"b1","until":"9999-12-31T23:59:59Z","extra":{"x":1}},)"
    R"({"reason":" grief ","until":null,"created_at":"b2","by_nickname":"Mod","lifted_at":"l","lifted_by_nickname":"Admin"}])";

// What the four lists above must turn into: a fixed key order, null for each absent optional key
// (such as device_name in the sign-in), and no unknown keys.
const std::string lists_reply =
    R"("sessions":[{"id":"7d444840-9dc0-11d1-b245-5ffdce74fad2","device_name":"PC","created_at":"s1","last_used_at":"s2"}],)"
    R"("sign_ins":[{"success":false,"ip":"1.2.3.4","device_name":null,"created_at":"t1"}],)"
    R"("nicknames":[{"old_nickname":"A","new_nickname":"B","by_staff":true,"changed_at":"t2"}],)"
    R"("bans":[{"reason":"spam","until":"9999-12-31T23:59:59Z","created_at":"b1","by_nickname":null,"lifted_at":null,)"
    R"("lifted_by_nickname":null},{"reason":" grief ","until":null,"created_at":"b2","by_nickname":"Mod","lifted_at":"l",)"
    R"("lifted_by_nickname":"Admin"}])";

// The reply's summary part, without its braces.
std::string summary_reply(std::string_view role = "player", std::string_view tail = "") {
  std::string reply = user_reply(role, tail);
  // Takes off the first and last character, the braces, so that the lists can be joined on inside
  // the same object.
  return reply.substr(1, reply.size() - 2);
}

class Card : public StaffTest {
 protected:
  // Sets the answer afresh on each call, which lets a test run many bodies through one server in a
  // loop.
  Reply card_for(std::string body, int status = 200) {
    server.answer(card_path, Answer::with_body(status, std::move(body)));
    return call("staff_user", id_args);
  }
};

TEST_F(Card, ReadsTheSummaryWhereverItsKeysStand) {
  const std::string full_reply = "{" + summary_reply() + "," + lists_reply + "}";
  // The third body splits the summary's keys around the lists, so the reader has to hold them
  // until the object ends. The last one has whitespace before and after the object, which is
  // allowed, unlike the trailing values in AMalformedCardFailsAsAWhole.
  const std::vector<std::string> orders{
      "{" + summary_keys + "," + session_list + "," + sign_in_list + "," + nickname_list + "," + ban_list + "}",
      "{" + ban_list + "," + nickname_list + "," + sign_in_list + "," + session_list + "," + summary_keys + "}",
      R"({"email":"steve@example.org",)" + session_list + "," + sign_in_list + R"(,"platform_user_id":")" + user_id +
          R"(",)" + nickname_list + "," + ban_list + R"(,"created_at":"2026-01-01T00:00:00Z"})",
      " \r\n\t{" + ban_list + "," + session_list + "," + nickname_list + "," + summary_keys + "," + sign_in_list +
          "} \n",
  };
  for (const auto& body : orders) EXPECT_EQ(card_for(body), Reply(Ok{full_reply})) << body;
}

TEST_F(Card, WritesEveryListEvenWhenTheAnswerHasNone) {
  const std::string empty_lists = R"("sessions":[],"sign_ins":[],"nicknames":[],"bans":[])";
  struct Case {
    std::string more;
    std::string reply;
  };
  // Role names match by exact case, so "Admin" falls back to "player". The "bans":null sits inside
  // an unknown value and must be skipped; taken for the card's own list, it would fail the read. A
  // null matched_nickname is left out of the reply and not written as null.
  const std::vector<Case> cases{
      {"", "{" + summary_reply() + "," + empty_lists + "}"},
      {R"(,"role":"Admin","unknown":[{"bans":null}],"sessions":[])", "{" + summary_reply() + "," + empty_lists + "}"},
      {R"(,"role":"moderator","matched_nickname":null)", "{" + summary_reply("moderator") + "," + empty_lists + "}"},
      {R"(,"matched_nickname":"Old")", "{" + summary_reply("player", R"(,"matched_nickname":"Old")") + "," +
                                            empty_lists + "}"},
  };
  for (const auto& c : cases) EXPECT_EQ(card_for(user_json(c.more)), Reply(Ok{c.reply})) << c.more;
}

TEST_F(Card, AMalformedCardFailsAsAWhole) {
  struct Case {
    std::string body;
    std::string message;
  };
  // A missing list is read as empty, but a null one is an error. The repeated "email" is tried
  // both next to the summary keys and with a list in between, as the keys are gathered across the
  // whole object. The bracketed body fails on its opening bracket, before its contents, which are
  // no valid array, are looked at.
  const std::vector<Case> cases{
      {"{" + summary_keys + R"(,"sessions":null})", "invalid type: null, expected a sequence"},
      {"{" + summary_keys + "," + ban_list + "," + ban_list + "}", "duplicate field `bans`"},
      {"{" + summary_keys + R"(,"email":"again"})", "duplicate field `email`"},
      {R"({"email":"first",)" + ban_list + "," + summary_keys + "}", "duplicate field `email`"},
      {"{" + summary_keys + R"(,"role":null})", "invalid type: null, expected a string"},
      {"{" + summary_keys + R"(,"bans":[{"created_at":"b"}]})", "missing field `reason`"},
      {"{" + summary_keys + R"(,"bans":[{"reason":5,"created_at":"b"}]})", "invalid type: integer `5`"},
      {"{" + session_list + "}", "missing field `platform_user_id`"},
      {"{" + summary_keys + "} {}", "trailing characters at line 1 column"},
      {"{" + summary_keys + "}[]", "trailing characters at line 1 column"},
      {"[" + summary_keys + "]", "invalid type: sequence, expected struct UserCard"},
      {"", "EOF while parsing a value"},
      {"null", "invalid type: null, expected struct UserCard"},
  };
  for (const auto& c : cases) {
    const std::string message = decode_message(card_for(c.body));
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.body << "\n" << message;
  }
}

// The summary is read only when the object has ended, so a syntax or list fault anywhere wins.
TEST_F(Card, ReportsListAndSyntaxFaultsBeforeSummaryFaults) {
  struct Case {
    std::string body;
    std::string message;
  };
  // Three bodies have a bad summary value first and a second fault later, and the later fault is
  // the one reported: "email":5 is passed over in favour of "bans":null. The last body has sound
  // lists, so the email fault shows at last.
  const std::vector<Case> cases{
      {R"({"email":5,"bans":null})", "invalid type: null, expected a sequence at line 1 column"},
      {R"({"email":5,"sign_ins":[{"success":"yes","created_at":"c"}]})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"role":null,"nicknames":[],"x":tru})", "expected ident at line 1 column"},
      {R"({"email":5,"bans":[],"nicknames":[]})", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    const std::string message = decode_message(card_for(c.body));
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.body << "\n" << message;
  }
}

TEST_F(Card, StatusesWithoutACard) {
  struct Case {
    int status;
    std::string body;
    CommandError error;
  };
  // An empty 204 is read as null and so fails to decode, with the same text as a literal null
  // body. An error status gives the code and message from its JSON error object if there is one.
  // Otherwise, as with HTML, an empty body or {}, the reply is built from the status line, and 599
  // has no known reason phrase.
  const std::vector<Case> cases{
      {204, "", {"decode", "invalid type: null, expected struct UserCard"}},
      {500, "<html>oops</html>", {"http", "HTTP 500 Internal Server Error"}},
      {502, "", {"http", "HTTP 502 Bad Gateway"}},
      {599, "{}", {"http", "HTTP 599 <unknown status code>"}},
      {404, R"({"error":{"code":"not_found","message":"no such user"}})", {"not_found", "no such user"}},
  };
  for (const auto& c : cases) EXPECT_EQ(card_for(c.body, c.status), Reply(c.error)) << c.status;
}

TEST_F(Card, AnyUuidFormReachesThePathCanonical) {
  server.answer(card_path, Answer::with_body(200, user_json()));
  // Upper case, no hyphens, braces, and a URN prefix in upper case: four spellings of the same id.
  const std::vector<std::string> forms{"5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B", "5a0c4b3e1f2d4e5f8a9b0c1d2e3f4a5b",
                                       "{5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b}",
                                       "URN:UUID:5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b"};
  for (const auto& form : forms) {
    EXPECT_TRUE(std::holds_alternative<Ok>(call("staff_user", R"({"id":")" + form + R"("})"))) << form;
  }
  EXPECT_EQ(server.requests_to(card_path).size(), forms.size());
  // With both counts equal, no request went to a path holding an uncanonical id.
  EXPECT_EQ(server.requests().size(), forms.size());
}

TEST_F(Card, AnIdThatIsNoUuidIsRefusedBeforeSending) {
  // The id is parsed as a UUID when the arguments are read, so even a well-formed string such as
  // "steve" is a refusal and not an error from the API.
  for (const std::string args : {R"({"id":"steve"})", R"({"id":null})", R"({"id":5})", "{}"}) {
    EXPECT_TRUE(std::holds_alternative<Refusal>(call("staff_user", args))) << args;
  }
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
