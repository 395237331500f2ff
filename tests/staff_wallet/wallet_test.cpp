// The four wallet commands: exact bodies (the adjustment's note trimmed and currency filled in, the
// refund's and revocation's note unchanged or left out), canonical ids in paths, the argument
// reader's refusals before anything is sent, and the replies written back from the answers.
#include "desktop/commands/staff/wallet.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {
namespace {

// Sends the wallet commands to a fake server and compares three things as exact text or by prefix:
// the request it recorded, the reply, and the refusal or decode message. One parameterised test
// covers the bodies of the three POST commands, and the plain tests cover ids, the balance card,
// bad arguments, bad answers and server errors. The same UUID stands for the user, the order and
// the entitlement, so only the path tells them apart. Answers are set per path before a call, and
// setting one again replaces the former.
const std::string user_id = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";
const std::string balance_path = "/admin/users/" + user_id + "/balance";
const std::string refund_path = "/admin/orders/" + user_id + "/refund";
const std::string revoke_path = "/admin/entitlements/" + user_id + "/revoke";
const std::string wallet_answer = R"({"balance":7,"coins":3,"gems":4})";
// Same text as the answer: a refund answer without "daily" gives a reply without that key, not one
// with a null.
const std::string wallet_reply = R"({"balance":7,"coins":3,"gems":4})";

class Wallet : public ApiCommandTest {
 protected:
  Wallet() : ApiCommandTest(desktop::staff_wallet_commands) {}
};

struct BodyCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters and
  // digits.
  std::string name;
  std::string command;
  // Pasted directly after the id's closing quote, so it starts with a comma unless it is empty.
  std::string args;  // besides the id
  std::string path;  // under the API prefix
  std::string body;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BodyCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

// Kept apart from Wallet because the TEST_F tests have no parameter to read.
class WalletBodies : public Wallet, public testing::WithParamInterface<BodyCase> {};

TEST_P(WalletBodies, PostExactlyTheirKeys) {
  const auto& c = GetParam();
  const bool refund = c.command == "staff_refund";
  const bool revoke = c.command == "staff_revoke_entitlement";
  // The answer must suit the command: an empty 204 for a revocation, the wallet for a refund, and
  // balance with currency for an adjustment.
  server.answer("/api/v1" + c.path, revoke   ? Answer::with_body(204, "")
                                    : refund ? Answer::with_body(200, wallet_answer)
                                             : Answer::with_body(200, R"({"balance":-5,"currency":"gems"})"));
  // The id goes in as upper case without hyphens while c.path holds the canonical form, so each
  // case also checks the conversion. Doubled braces are fmt's escape for single ones.
  // AdjustWithoutCurrency, for example, gives {"id":"5A0C...","amount":25,"note":"bonus"}.
  const std::string args =
      fmt::format(R"({{"{}":"5A0C4B3E1F2D4E5F8A9B0C1D2E3F4A5B"{}}})", refund ? "orderId" : "id", c.args);
  const Reply reply = call(c.command, args);
  // A revocation has nothing to return, so its empty 204 reaches the caller as the JSON value
  // null.
  EXPECT_EQ(reply, Reply(Ok{revoke ? "null" : refund ? wallet_reply : R"({"balance":-5,"currency":"gems"})"}));
  const RecordedRequest sent = only_request(c.path);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, c.body);
  // The header is expected even where there is nothing to say and the body is just {}.
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("Authorization"), "Bearer access-1");
}

INSTANTIATE_TEST_SUITE_P(
    Staff, WalletBodies,
    testing::Values(
        BodyCase{"AdjustWithoutCurrency", "staff_adjust_balance", R"(,"amount":25,"note":"bonus")", balance_path,
                 R"({"amount":25,"currency":"coins","note":"bonus"})"},
        BodyCase{"AdjustCurrencyNull", "staff_adjust_balance", R"(,"amount":25,"note":"bonus","currency":null)",
                 balance_path, R"({"amount":25,"currency":"coins","note":"bonus"})"},
        BodyCase{"AdjustInGems", "staff_adjust_balance", R"(,"amount":25,"note":"bonus","currency":"gems")",
                 balance_path, R"({"amount":25,"currency":"gems","note":"bonus"})"},
        BodyCase{"AdjustEmptyCurrencyUntouched", "staff_adjust_balance", R"(,"amount":1,"note":"n","currency":" ")",
                 balance_path, R"({"amount":1,"currency":" ","note":"n"})"},
        BodyCase{"AdjustEmptyCurrency", "staff_adjust_balance", R"(,"amount":1,"note":"n","currency":"")", balance_path,
                 R"({"amount":1,"currency":"","note":"n"})"},
        BodyCase{"AdjustNoteTrimmed", "staff_adjust_balance", R"(,"amount":-5,"note":" \t\r\nrefund  for x\n ")",
                 balance_path, R"({"amount":-5,"currency":"coins","note":"refund  for x"})"},
        BodyCase{"AdjustNoteOfWhiteSpace", "staff_adjust_balance", R"(,"amount":0,"note":"\u3000\u00a0\u2028 ")",
                 balance_path, R"({"amount":0,"currency":"coins","note":""})"},
        BodyCase{"AdjustLargestAmount", "staff_adjust_balance", R"(,"amount":-9223372036854775808,"note":"")",
                 balance_path, R"({"amount":-9223372036854775808,"currency":"coins","note":""})"},
        BodyCase{"RefundWithoutNote", "staff_refund", "", refund_path, "{}"},
        BodyCase{"RefundNoteNull", "staff_refund", R"(,"note":null)", refund_path, "{}"},
        BodyCase{"RefundNoteUntrimmed", "staff_refund", R"(,"note":"  duplicate order\n")", refund_path,
                 R"({"note":"  duplicate order\n"})"},
        BodyCase{"RefundEmptyNote", "staff_refund", R"(,"note":"")", refund_path, R"({"note":""})"},
        BodyCase{"RevokeWithoutNote", "staff_revoke_entitlement", "", revoke_path, "{}"},
        BodyCase{"RevokeNoteNull", "staff_revoke_entitlement", R"(,"note":null)", revoke_path, "{}"},
        BodyCase{"RevokeNoteUntrimmed", "staff_revoke_entitlement", R"(,"note":" abuse ")", revoke_path,
                 R"({"note":" abuse "})"},
        BodyCase{"RevokeEmptyNote", "staff_revoke_entitlement", R"(,"note":"")", revoke_path, R"({"note":""})"}),
    [](const testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

TEST_F(Wallet, EveryFormOfAnIdReachesThePathCanonical) {
  server.answer("/api/v1" + balance_path, Answer::with_body(200, R"({"balance":1})"));
  const std::vector<std::string> forms{user_id, "5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B",
                                       "5a0c4b3e1f2d4e5f8a9b0c1d2e3f4a5b", "{5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b}",
                                       "urn:uuid:5A0C4B3E-1F2D-4E5F-8A9B-0C1D2E3F4A5B"};
  for (const std::string& form : forms) {
    // The answer holds only balance; the amounts default to 0 and the lists to empty arrays, so
    // the reply still has all its keys.
    EXPECT_EQ(call("staff_user_balance", R"({"id":")" + form + R"("})"),
              Reply(Ok{R"({"balance":1,"coins":0,"gems":0,"ledger":[],"orders":[],"entitlements":[]})"}))
        << form;
  }
  const auto sent = server.requests_to("/api/v1" + balance_path);
  // An id passed on in another form would go to another path and be absent from this count, which
  // must be 5.
  ASSERT_EQ(sent.size(), forms.size());
  for (const auto& request : sent) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.body, "");
    // A GET has no body here, so it must not announce a type for one.
    EXPECT_EQ(request.header("Content-Type"), std::nullopt);
  }
}

TEST_F(Wallet, TheWalletCardIsWrittenWithEveryKeyInOrder) {
  // The keys come in another order than the reply's, optional ones are left out, and unknown ones
  // hold nested values that the reader has to skip whole.
  const std::string answer =
      R"({"entitlements":[{"id":")" + user_id +
      R"(","product_slug":"vip","product_name":"VIP",)"
      R"("started_at":"s","extra":[1]}],"orders":[{"id":")" +
      user_id +
      R"(","product_name":"VIP","price":50,)"
      R"("status":"delivered","created_at":"c"}],"ledger":[{"id":9,"amount":-50,"kind":"purchase",)"
      R"("order_id":")" +
      user_id +
      R"(","note":"n","created_at":"c"},{"id":8,"currency":"gems","amount":5,)"
      R"("kind":"grant","created_at":"d"}],"gems":2,"balance":70,"coins":70,"unknown":{"deep":[{}]}})";
  server.answer("/api/v1" + balance_path, Answer::with_body(200, answer));
  // Ledger item 9 and the order have no currency and get coins; item 8 keeps gems, and gets a null
  // order_id and an empty note. Other absent optional keys, such as duration_days and expires_at,
  // are written as null rather than dropped. List items stay in the order of the answer.
  const std::string reply =
      R"({"balance":70,"coins":70,"gems":2,"ledger":[{"id":9,"currency":"coins","amount":-50,"kind":"purchase",)"
      R"("order_id":")" +
      user_id +
      R"(","note":"n","created_at":"c"},{"id":8,"currency":"gems","amount":5,)"
      R"("kind":"grant","order_id":null,"note":"","created_at":"d"}],"orders":[{"id":")" +
      user_id +
      R"(","product_name":"VIP","currency":"coins","price":50,"duration_days":null,"status":"delivered",)"
      R"("created_at":"c","delivered_at":null,"refunded_at":null}],"entitlements":[{"id":")" +
      user_id +
      R"(","product_slug":"vip","product_name":"VIP","group_key":null,"started_at":"s","expires_at":null,)"
      R"("ended_at":null,"end_reason":null}]})";
  EXPECT_EQ(call("staff_user_balance", R"({"id":")" + user_id + R"("})"), Reply(Ok{reply}));
}

TEST_F(Wallet, AnswersThatAreNoRecordFailWithDecode) {
  struct Case {
    std::string command;
    std::string path;
    Answer answer;
    std::string message_start;
  };
  // Serves three of the commands at once, because arguments that a command does not use are
  // ignored: staff_user_balance needs only the id. A refund reads orderId instead and gets its own
  // arguments below.
  const std::string id_args = R"({"id":")" + user_id + R"(","amount":1,"note":""})";
  // An absent list is read as empty, but one given as null is refused. A 204 counts as null, which
  // is no balance record though it is what a revocation expects. A 200 is parsed even when its
  // body is empty, so there the same revocation fails at the end of the input. The array [] is
  // tried as a record by position and fails for having 0 of 2 elements.
  const std::vector<Case> cases{
      {"staff_user_balance", balance_path, Answer::with_body(200, "{}"), "missing field `balance` at line 1 column 2"},
      {"staff_user_balance", balance_path, Answer::with_body(200, R"({"balance":1,"orders":null})"),
       "invalid type: null, expected "},
      {"staff_user_balance", balance_path, Answer::with_body(200, R"({"balance":1,"ledger":{}})"),
       "invalid type: map, expected a sequence"},
      {"staff_user_balance", balance_path, Answer::with_body(204, ""),
       "invalid type: null, expected struct UserBalance"},
      {"staff_adjust_balance", balance_path, Answer::with_body(200, "[]"),
       "invalid length 0, expected struct AdjustResult with 2 elements at line 1 column 2"},
      {"staff_refund", refund_path, Answer::with_body(200, R"({"coins":1})"), "missing field `balance`"},
      {"staff_revoke_entitlement", revoke_path, Answer::with_body(200, "{}"), "invalid type: map, expected unit"},
      {"staff_revoke_entitlement", revoke_path, Answer::with_body(200, ""), "EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    server.answer("/api/v1" + c.path, c.answer);
    const std::string args = c.command == "staff_refund" ? R"({"orderId":")" + user_id + R"("})" : id_args;
    const std::string message = decode_message(call(c.command, args));
    // rfind with position 0 can match only at the start, so this compares a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << c.command << ": " << message;
  }
}

TEST_F(Wallet, RepliesCarryTheAnswersWithTheirDefaults) {
  // A record may also come as an array in field order: -5 fills balance, and the absent second
  // element gives the default currency, coins.
  server.answer("/api/v1" + balance_path, Answer::with_body(200, "[-5]"));
  EXPECT_EQ(call("staff_adjust_balance", R"({"id":")" + user_id + R"(","amount":-5,"note":"x"})"),
            Reply(Ok{R"({"balance":-5,"currency":"coins"})"}));

  // Absent coins and gems become 0, while "daily" is passed on with its own null kept.
  server.answer("/api/v1" + refund_path,
                Answer::with_body(200, R"({"balance":9,"daily":{"amount":5,"available":false,"next_at":null}})"));
  EXPECT_EQ(call("staff_refund", R"({"orderId":")" + user_id + R"("})"),
            Reply(Ok{R"({"balance":9,"coins":0,"gems":0,"daily":{"amount":5,"available":false,"next_at":null}})"}));

  // White space around the value is allowed, and a 200 with null is as good as an empty 204.
  server.answer("/api/v1" + revoke_path, Answer::with_body(200, " null\n"));
  EXPECT_EQ(call("staff_revoke_entitlement", R"({"id":")" + user_id + R"("})"), Reply(Ok{"null"}));
}

TEST_F(Wallet, ArgumentsThatCannotBeReadSendNothing) {
  struct Case {
    std::string command;
    std::string args;
    // The argument that the refusal must name, spelled as the caller writes it, so orderId and not
    // id for a refund.
    std::string key;
    std::string detail_start;  // the reader's reason
  };
  // Only the member, without braces, so that the cases can add other keys after it.
  const std::string id = R"("id":")" + user_id + R"(")";
  // Apart from the argument under test, the arguments are readable, so the refusal can only be
  // about that one. An exponent makes a number floating point, so 1e3 is refused although it
  // equals 1000. 9223372036854775808 is one more than a signed 64-bit integer can hold. A refund
  // given "id" lacks its orderId, and the id 5a0c4b3e has 8 of the 32 digits.
  const std::vector<Case> cases{
      {"staff_adjust_balance", "{" + id + R"(,"amount":2.5,"note":"n"})", "amount",
       "invalid type: floating point `2.5`"},
      {"staff_adjust_balance", "{" + id + R"(,"amount":1e3,"note":"n"})", "amount", "invalid type: floating point"},
      {"staff_adjust_balance", "{" + id + R"(,"amount":"10","note":"n"})", "amount", R"(invalid type: string "10")"},
      {"staff_adjust_balance", "{" + id + R"(,"amount":9223372036854775808,"note":"n"})", "amount",
       "invalid value: integer `9223372036854775808`"},
      {"staff_adjust_balance", "{" + id + R"(,"amount":null,"note":"n"})", "amount", "invalid type: null"},
      {"staff_adjust_balance", "{" + id + R"(,"note":"n"})", "amount",
       "command staff_adjust_balance missing required key amount"},
      {"staff_adjust_balance", "{" + id + R"(,"amount":1})", "note",
       "command staff_adjust_balance missing required key note"},
      {"staff_adjust_balance", "{" + id + R"(,"amount":1,"note":null})", "note", "invalid type: null"},
      {"staff_adjust_balance", "{" + id + R"(,"amount":1,"note":"n","currency":5})", "currency",
       "invalid type: integer `5`"},
      {"staff_adjust_balance", R"({"id":"5a0c4b3e","amount":1,"note":"n"})", "id", "UUID parsing failed: "},
      {"staff_user_balance", R"({"id":7})", "id", "invalid type: integer `7`"},
      {"staff_refund", "{" + id + "}", "orderId", "command staff_refund missing required key orderId"},
      {"staff_refund", R"({"orderId":")" + user_id + R"(","note":false})", "note", "invalid type: boolean `false`"},
      {"staff_revoke_entitlement", "{" + id + R"(,"note":["x"]})", "note", "invalid type: sequence"},
  };
  for (const Case& c : cases) {
    const std::string text = refusal_text(call(c.command, c.args));
    const std::string start = fmt::format("invalid args `{}` for command `{}`: {}", c.key, c.command, c.detail_start);
    EXPECT_EQ(text.rfind(start, 0), 0u) << c.args << " -> " << text;
  }
  // Looks at requests to all paths and after all cases, so a single early request from one of them
  // fails the test.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Wallet, AnExpiredTokenIsRefreshedOnceAndTheRequestRepeatedOnce) {
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));
  // The second 401 meets the token that was just renewed. It has to end the call as an error,
  // since renewing again on each 401 could go on without end.
  server.answer_in_turn("/api/v1" + refund_path,
                        {Answer::with_body(401, unauthorized_answer), Answer::with_body(401, unauthorized_answer)});
  EXPECT_EQ(call("staff_refund", R"({"orderId":")" + user_id + R"("})"),
            Reply(CommandError{"unauthorized", "token expired"}));
  const auto sent = server.requests_to("/api/v1" + refund_path);
  // One request with the old token and one with the new; the refresh has its own path and is
  // counted separately below.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer access-2");
  // The repeat has to carry the body again, not just the new header.
  EXPECT_EQ(sent[1].body, "{}");
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(Wallet, TheServersRefusalReachesTheUiUnchanged) {
  // Code and message are taken from the answer's "error" object, so the caller can act on a code
  // such as reauth_required.
  server.answer("/api/v1" + balance_path,
                Answer::with_body(403, R"({"error":{"code":"reauth_required","message":"confirm your password"}})"));
  EXPECT_EQ(call("staff_adjust_balance", R"({"id":")" + user_id + R"(","amount":1,"note":"n"})"),
            Reply(CommandError{"reauth_required", "confirm your password"}));
  // This body is not JSON and offers no code, so the error falls back to "http" with the status
  // number and its standard phrase, and the HTML is not shown.
  server.answer("/api/v1" + refund_path, Answer::with_body(404, "<html>"));
  EXPECT_EQ(call("staff_refund", R"({"orderId":")" + user_id + R"("})"),
            Reply(CommandError{"http", "HTTP 404 Not Found"}));
}

}  // namespace
}  // namespace qm::test
