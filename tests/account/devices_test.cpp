// Signed-in devices and the account history: the records' readers and writers, the revocations
// and what they leave of this machine's session.
#include <gtest/gtest.h>

#include "api/account/account.hpp"
#include "tests/account/account_fixture.hpp"

namespace qm::test {
namespace {

// The hyphenated lower-case form that replies and request paths must use. The cases below also
// feed the same id in braces, as a URN, without hyphens and in upper case.
const std::string session_id = "7d444840-9dc0-11d1-b245-5ffdce74fad2";

// Starts each test signed in, so a command can send "Bearer access-1" and the store holds
// "refresh-1" until something clears it.
class Devices : public AccountTest {
 protected:
  Devices() { sign_in("access-1", "refresh-1"); }

  // Gives the message of a "decode" error. Any other reply yields a marker text, which no expected
  // message equals, so a success or an error of another kind fails the comparison.
  std::string decode_message(const Reply& reply) {
    const auto* error = std::get_if<CommandError>(&reply);
    if (error == nullptr || error->code != "decode") return "<not a decode error>";
    return error->message;
  }
};

// One server answer and what the command makes of it. For RecordReplies `reply` is the whole
// successful reply; for RecordRefusals it is the expected error message, or empty when the wording
// is not compared.
struct RecordCase {
  std::string name;
  std::string command;
  std::string path;
  std::string answer;
  std::string reply;
};

// Compares replies as exact text, so a changed key order, a leaked extra key or a dropped null
// fails the test.
class RecordReplies : public Devices, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordReplies, CarryExactlyTheRecordsKeysInOrder) {
  server.answer(GetParam().path, Answer::with_body(200, GetParam().answer));
  EXPECT_EQ(call(GetParam().command), Reply(Ok{GetParam().reply}));
}

// SessionFields reads one record in three shapes: keys in another order with an unknown "ip", a
// null device name, and an array in field order. The missing device name comes out as null and
// "ip" is dropped. In HistoryFields an absent by_staff becomes false. HistoryOfOneList gives only
// the first list, the sign-ins, and the nicknames default to empty. The raw strings holding
// "(windows)" need the j delimiter, because the parenthesis and quote after "windows" would
// otherwise end the literal.
INSTANTIATE_TEST_SUITE_P(
    Account, RecordReplies,
    testing::Values(
        RecordCase{"NoSessions", "account_sessions", "/api/v1/profiles/me/sessions", "[]", "[]"},
        RecordCase{"SessionFields", "account_sessions", "/api/v1/profiles/me/sessions",
                   R"([{"last_used_at":"l","ip":"1.2.3.4","created_at":"c","id":"{7D444840-9DC0-11D1-B245-5FFDCE74FAD2}"},)"
                   R"({"id":"urn:uuid:7d444840-9dc0-11d1-b245-5ffdce74fad2","device_name":null,"created_at":"c2","last_used_at":"l2"},)"
                   R"j(["7d4448409dc011d1b2455ffdce74fad2","Quillmarsh Launcher (windows)","c3","l3"]])j",
                   R"([{"id":")" + session_id + R"(","device_name":null,"created_at":"c","last_used_at":"l"},)"
                   R"({"id":")" + session_id + R"(","device_name":null,"created_at":"c2","last_used_at":"l2"},)"
                   R"({"id":")" + session_id + R"j(","device_name":"Quillmarsh Launcher (windows)","created_at":"c3","last_used_at":"l3"}])j"},
        RecordCase{"EmptyHistory", "account_history", "/api/v1/profiles/me/history", "{}",
                   R"({"sign_ins":[],"nicknames":[]})"},
        RecordCase{"HistoryOfEmptyLists", "account_history", "/api/v1/profiles/me/history", "[[], []]",
                   R"({"sign_ins":[],"nicknames":[]})"},
        RecordCase{"HistoryOfOneList", "account_history", "/api/v1/profiles/me/history", R"([[[true,null,null,"t"]]])",
                   R"({"sign_ins":[{"success":true,"ip":null,"device_name":null,"created_at":"t"}],"nicknames":[]})"},
        RecordCase{"HistoryFields", "account_history", "/api/v1/profiles/me/history",
                   R"({"nicknames":[{"changed_at":"t2","new_nickname":"B","old_nickname":"A","why":"x"},)"
                   R"({"old_nickname":"B","new_nickname":"C","by_staff":true,"changed_at":"t3"}],)"
                   R"("sign_ins":[{"success":false,"created_at":"t1","device_name":"d"}],"total":2})",
                   R"({"sign_ins":[{"success":false,"ip":null,"device_name":"d","created_at":"t1"}],)"
                   R"("nicknames":[{"old_nickname":"A","new_nickname":"B","by_staff":false,"changed_at":"t2"},)"
                   R"({"old_nickname":"B","new_nickname":"C","by_staff":true,"changed_at":"t3"}]})"}),
    [](const auto& info) { return info.param.name; });

class RecordRefusals : public Devices, public testing::WithParamInterface<RecordCase> {};

// An empty expected message: the wording is the reader's own, only the code is fixed.
TEST_P(RecordRefusals, FailTheWholeAnswerWithTheReadersMessage) {
  // The status is 200 throughout, so the refusal can come only from reading the body.
  server.answer(GetParam().path, Answer::with_body(200, GetParam().answer));
  const std::string message = decode_message(call(GetParam().command));
  // Needed for the cases without an expected message, which would otherwise pass on any reply at
  // all.
  EXPECT_NE(message, "<not a decode error>");
  if (!GetParam().reply.empty()) {
    EXPECT_EQ(message, GetParam().reply);
  }
  // Only the start of the message is held fixed here; the detail after the colon is left open.
  if (GetParam().name == "SessionIdNoUuid") {
    EXPECT_TRUE(message.starts_with("UUID parsing failed: ")) << message;
  }
}

// The columns count from one and point at the last character read. In ShortSession the inner
// array's closing bracket is character 37: two brackets, 34 for the quoted id, then the bracket.
// RepeatedKey stops at the closing quote of the second "created_at", character 75.
// ShortNicknameChange reports length 3 for two elements, because the absent by_staff takes its
// default and counts, and changed_at is the one found missing. A session's device name has no such
// default in array form, so three elements are too few there.
INSTANTIATE_TEST_SUITE_P(
    Account, RecordRefusals,
    testing::Values(
        RecordCase{"ShortSession", "account_sessions", "/api/v1/profiles/me/sessions",
                   R"([["7d4448409dc011d1b2455ffdce74fad2"]])",
                   "invalid length 1, expected struct SessionInfo with 4 elements at line 1 column 37"},
        RecordCase{"SessionArrayNeedsTheOptionalText", "account_sessions", "/api/v1/profiles/me/sessions",
                   R"([["7d4448409dc011d1b2455ffdce74fad2","c","l"]])",
                   "invalid length 3, expected struct SessionInfo with 4 elements at line 1 column 45"},
        RecordCase{"SessionIdNoUuid", "account_sessions", "/api/v1/profiles/me/sessions",
                   R"([{"id":"nope","created_at":"c","last_used_at":"l"}])", ""},
        RecordCase{"RepeatedKey", "account_sessions", "/api/v1/profiles/me/sessions",
                   R"([{"id":")" + session_id + R"(","created_at":"c","created_at":"c","last_used_at":"l"}])",
                   "duplicate field `created_at` at line 1 column 75"},
        RecordCase{"MissingKey", "account_sessions", "/api/v1/profiles/me/sessions",
                   R"([{"id":")" + session_id + R"(","created_at":"c"}])",
                   "missing field `last_used_at` at line 1 column 63"},
        RecordCase{"SessionsNotAList", "account_sessions", "/api/v1/profiles/me/sessions", R"({"sessions":[]})",
                   "invalid type: map, expected a sequence at line 1 column 0"},
        RecordCase{"ShortNicknameChange", "account_history", "/api/v1/profiles/me/history", R"({"nicknames":[["A","B"]]})",
                   "invalid length 3, expected struct NicknameChange with 4 elements at line 1 column 23"},
        RecordCase{"ShortSignIn", "account_history", "/api/v1/profiles/me/history", R"({"sign_ins":[[true]]})",
                   "invalid length 1, expected struct SignIn with 4 elements at line 1 column 19"},
        RecordCase{"NullWhereNotAllowed", "account_history", "/api/v1/profiles/me/history",
                   R"({"sign_ins":[{"success":null,"created_at":"t"}]})",
                   "invalid type: null, expected a boolean at line 1 column 28"},
        RecordCase{"HistoryNotARecord", "account_history", "/api/v1/profiles/me/history", R"("history")",
                   R"(invalid type: string "history", expected struct History at line 1 column 9)"},
        RecordCase{"HistoryTooLong", "account_history", "/api/v1/profiles/me/history", "[[],[],[]]", ""}),
    [](const auto& info) { return info.param.name; });

// An answer without content is read as null, which neither record accepts. The messages carry no
// line and column, unlike those for a body that was parsed.
TEST_F(Devices, NoContentIsNoHistoryAndNoSessionList) {
  server.answer("/api/v1/profiles/me/history", Answer::with_body(204, ""));
  server.answer("/api/v1/profiles/me/sessions", Answer::with_body(204, ""));
  EXPECT_EQ(decode_message(call("account_history")), "invalid type: null, expected struct History");
  EXPECT_EQ(decode_message(call("account_sessions")), "invalid type: null, expected a sequence");
}

// The answer is registered under the lower-case path, while the command is given the id in upper
// case. The refresh token must survive, since revoking one session by id does not sign this
// machine out.
TEST_F(Devices, RevokingOneSessionSendsItsIdInLowerCaseAndKeepsThisMachinesSignIn) {
  server.answer("/api/v1/profiles/me/sessions/" + session_id, Answer::with_body(204, ""));
  EXPECT_EQ(call("account_revoke_session", R"({"id":"7D444840-9DC0-11D1-B245-5FFDCE74FAD2"})"), null_reply);
  const auto sent = server.requests_to("/api/v1/profiles/me/sessions/" + session_id);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "DELETE");
  EXPECT_EQ(sent[0].body, "");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(store->stored(), "refresh-1");
}

// The id is parsed as an argument, so the reply is a Refusal and not a CommandError. Text such as
// "../../admin" therefore never becomes part of a request path. The empty request list also relies
// on the fixture's sign-in sending nothing.
TEST_F(Devices, ARevokedIdThatIsNoUuidIsRefusedBeforeAnyRequest) {
  const Reply reply = call("account_revoke_session", R"({"id":"../../admin"})");
  const auto* refusal = std::get_if<Refusal>(&reply);
  ASSERT_NE(refusal, nullptr);
  EXPECT_TRUE(refusal->text.starts_with("invalid args `id` for command `account_revoke_session`: UUID parsing failed: "))
      << refusal->text;
  EXPECT_TRUE(server.requests().empty());
}

// A status and body given to both revocation commands, and whether they must take it as success.
struct DeleteAnswer {
  std::string name;
  int status;
  std::string body;
  bool succeeds;
};

// Runs each answer against the single revocation and the revocation of all, which must agree.
class DeleteAnswers : public Devices, public testing::WithParamInterface<DeleteAnswer> {};

TEST_P(DeleteAnswers, AcceptNoContentOrNullOnly) {
  server.answer("/api/v1/profiles/me/sessions/" + session_id, Answer::with_body(GetParam().status, GetParam().body));
  server.answer("/api/v1/profiles/me/sessions", Answer::with_body(GetParam().status, GetParam().body));
  // The single revocation has to go first: revoking all drops the session whatever the server
  // answers, and account commands then reply that nobody is signed in.
  const Reply one = call("account_revoke_session", R"({"id":")" + session_id + R"("})");
  const Reply all = call("account_revoke_all");
  for (const Reply* reply : {&one, &all}) {
    if (GetParam().succeeds) {
      EXPECT_EQ(*reply, null_reply);
    } else {
      EXPECT_NE(decode_message(*reply), "<not a decode error>");
    }
  }
}

// An empty body passes with 204 but not with 200, where a JSON value is expected and only null
// will do. A list is valid JSON and still refused.
INSTANTIATE_TEST_SUITE_P(Account, DeleteAnswers,
                         testing::Values(DeleteAnswer{"NoContent", 204, "", true}, DeleteAnswer{"Null", 200, "null", true},
                                         DeleteAnswer{"EmptyBody", 200, "", false},
                                         DeleteAnswer{"ListBody", 200, "[]", false}),
                         [](const auto& info) { return info.param.name; });

// The server's own error reaches the caller, yet the refresh token, the access token and the
// reauth token are all gone afterwards. The last call shows the effect: listing the sessions now
// replies signed out.
TEST_F(Devices, RevokingAllSignsThisMachineOutEvenWhenTheRequestFails) {
  // Valid for another hour on the test clock, so its absence later means it was dropped and not
  // that it expired.
  api::set_reauth_token(*client, api::CachedToken{"reauth-1", clock.now() + std::chrono::hours(1)});
  server.answer("/api/v1/profiles/me/sessions",
                Answer::with_body(500, R"({"error":{"code":"internal","message":"try later"}})"));
  EXPECT_EQ(call("account_revoke_all"), error_reply("internal", "try later"));
  EXPECT_EQ(store->stored(), std::nullopt);
  EXPECT_EQ(client->access_token().valid_token(clock.now()), std::nullopt);
  EXPECT_EQ(api::get_reauth_token(*client), std::nullopt);
  EXPECT_EQ(call("account_sessions"), signed_out_reply);
}

// The same rule when no answer arrives at all: the error code is "network" and the stored token is
// still removed.
TEST_F(Devices, RevokingAllWithTheServerUnreachableStillSignsOut) {
  RefusingPort closed;
  use_client(client_for({closed.base_url()}));
  // Changing the client rebuilt the state, so the sign-in made by the constructor is repeated for
  // the new one.
  sign_in("access-1", "refresh-1");
  const Reply reply = call("account_revoke_all");
  const auto* error = std::get_if<CommandError>(&reply);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, "network");
  EXPECT_EQ(store->stored(), std::nullopt);
}

// With the session and the access token both gone there is nothing to authorise a request with, so
// none is sent. The leftover reauth token must still go: the clean-up does not depend on having
// been signed in.
TEST_F(Devices, RevokingAllSignedOutRepliesSignedOutAndClearsWhatWasCached) {
  api::clear_session(*client);
  client->access_token().replace(std::nullopt);
  api::set_reauth_token(*client, api::CachedToken{"reauth-1", clock.now() + std::chrono::hours(1)});
  EXPECT_EQ(call("account_revoke_all"), signed_out_reply);
  EXPECT_EQ(api::get_reauth_token(*client), std::nullopt);
  EXPECT_EQ(store->clears(), 2u);
  EXPECT_TRUE(server.requests().empty());
}

// The first 401 leads to one refresh and one retry. The retry gets 401 again, and that error is
// returned instead of refreshing once more, hence two session requests and a single refresh.
TEST_F(Devices, ASecondRefusalAfterTheRefreshReachesTheUi) {
  server.answer("/api/v1/profiles/me/sessions", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));
  EXPECT_EQ(call("account_sessions"), error_reply("unauthorized", "token expired"));
  EXPECT_EQ(server.requests_to("/api/v1/profiles/me/sessions").size(), 2u);
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

}  // namespace
}  // namespace qm::test
