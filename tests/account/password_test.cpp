// The password and e-mail commands: bodies as typed or trimmed, which carry a token, and the
// session each leaves behind.
#include <gtest/gtest.h>

#include "tests/account/account_fixture.hpp"

namespace qm::test {
namespace {

// Drives the password and e-mail commands against a scripted server, then inspects the recorded
// requests and the tokens left in the store and the client. A typical test signs in, queues an
// answer, calls the command, and compares the reply, the exact body and the headers. Two tables
// vary the input: one for requests that carry no token, one for answers that have no content. The
// state to watch is the pair of refresh token in the store and access token in the client, which
// must change together or not at all.
class Password : public AccountTest {};

TEST_F(Password, ChangeSendsBothPasswordsAsTypedAndTakesTheNewSession) {
  sign_in_recently();
  // The answer carries a nickname on purpose, so that the missing settings file below shows it was
  // ignored here, unlike after a login.
  server.answer("/api/v1/profiles/me/password", Answer::with_body(200, session_with("access-2", "refresh-2", "Steve")));
  server.answer("/api/v1/profiles/me", Answer::with_body(200, me_json()));

  EXPECT_EQ(call("account_change_password", R"({"oldPassword":" old\t","newPassword":"\u3000new "})"),
            Reply(Ok{me_reply("Steve")}));
  const auto sent = server.requests_to("/api/v1/profiles/me/password");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "PUT");
  // The blanks, the tab and the wide space U+3000 survive untouched. The body's keys are in
  // alphabetical order, and device_name is added by the command, not taken from its arguments.
  EXPECT_EQ(sent[0].body, R"j({"device_name":"Quillmarsh Launcher (windows)","new_password":"　new ","old_password":" old\t"})j");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(store->stored(), "refresh-2");
  // The settings are not touched by a password change.
  EXPECT_FALSE(std::filesystem::exists(settings_file()));

  // A second command shows that the new access token is in use at once, not merely that the
  // refresh token was stored.
  EXPECT_EQ(call("account_me"), Reply(Ok{me_reply()}));
  EXPECT_EQ(server.requests_to("/api/v1/profiles/me")[0].header("Authorization"), "Bearer access-2");
}

// Three sessions follow one another. The 401 forces a refresh from refresh-1 to refresh-2, the
// retry goes out with access-2, and its answer then brings r3, which must be the token that stays
// stored.
TEST_F(Password, ChangeRetriesOnceAfterARefusedToken) {
  sign_in("access-1", "refresh-1");
  server.answer_in_turn("/api/v1/profiles/me/password",
                        {Answer::with_body(401, unauthorized_answer), Answer::with_body(200, session_with("a3", "r3"))});
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));

  EXPECT_EQ(call("account_change_password", R"({"oldPassword":"o","newPassword":"n"})"), Reply(Ok{me_reply()}));
  const auto sent = server.requests_to("/api/v1/profiles/me/password");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer access-2");
  // The retry must repeat the same passwords, so the two bodies are compared with each other.
  EXPECT_EQ(sent[1].body, sent[0].body);
  EXPECT_EQ(store->stored(), "r3");
}

TEST_F(Password, ChangeSignedOutSendsNothing) {
  EXPECT_EQ(call("account_change_password", R"({"oldPassword":"o","newPassword":"n"})"), signed_out_reply);
  // No request at all, which also rules out an attempt to refresh.
  EXPECT_TRUE(server.requests().empty());
}

// The refusal is a 403, so it reaches the caller as the server's own code and message, and both
// tokens stay as they were.
TEST_F(Password, ARefusedChangeKeepsThePreviousSession) {
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/profiles/me/password",
                Answer::with_body(403, R"({"error":{"code":"wrong_password","message":"wrong password"}})"));
  EXPECT_EQ(call("account_change_password", R"({"oldPassword":"o","newPassword":"n"})"),
            error_reply("wrong_password", "wrong password"));
  EXPECT_EQ(store->stored(), "refresh-1");
  EXPECT_EQ(client->access_token().valid_token(clock.now()), "access-1");
}

// The args are the JSON the command receives; the body is the exact text the server must get after
// trimming.
struct PublicCase {
  std::string name;
  std::string command;
  std::string args;
  std::string path;
  std::string body;
};

class PublicPasswordRequests : public Password, public testing::WithParamInterface<PublicCase> {};

// The same call is made signed out and then signed in. The order matters: the second round has an
// access token and a reauth token available, so the missing headers prove that they are withheld.
TEST_P(PublicPasswordRequests, GoWithoutATokenSignedInOrOutAndLeaveTheSession) {
  const PublicCase& c = GetParam();
  server.answer(c.path, Answer::with_body(204, ""));

  EXPECT_EQ(call(c.command, c.args), null_reply);
  sign_in_recently();
  EXPECT_EQ(call(c.command, c.args), null_reply);

  const auto sent = server.requests_to(c.path);
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& request : sent) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("X-Reauth-Token"), std::nullopt);
  }
  EXPECT_EQ(store->stored(), "refresh-1");
  EXPECT_EQ(client->access_token().valid_token(clock.now()), "access-1");
}

// Addresses and codes are trimmed, including the no-break space U+00A0, while the password " p "
// keeps its blanks. A blank reset code is still sent, as an empty string, where a login would
// leave the key out.
INSTANTIATE_TEST_SUITE_P(
    Account, PublicPasswordRequests,
    testing::Values(PublicCase{"Forgot", "account_forgot_password", R"({"email":" a@b.c\t"})", "/api/v1/auth/password/forgot",
                               R"({"email":"a@b.c"})"},
                    PublicCase{"Reset", "account_reset_password", R"({"email":"\u00a0a@b.c","code":" 1234 ","password":" p "})",
                               "/api/v1/auth/password/reset", R"({"code":"1234","email":"a@b.c","password":" p "})"},
                    PublicCase{"ResetBlankCode", "account_reset_password", R"({"email":"a@b.c","code":" \t ","password":"p"})",
                               "/api/v1/auth/password/reset", R"({"code":"","email":"a@b.c","password":"p"})"}),
    [](const auto& info) { return info.param.name; });

// The last field tells whether the status and body count as success; otherwise the command must
// fail with the code "decode".
struct EmptyAnswer {
  std::string name;
  int status;
  std::string body;
  bool succeeds;
};

class SendEmailCode : public Password, public testing::WithParamInterface<EmptyAnswer> {};

// A 204 with an empty body and a 200 with null, even with white space around it, succeed. A 200
// with nothing in it or with {} does not, so the status alone is not enough.
TEST_P(SendEmailCode, AcceptsNoContentOrNullOnly) {
  sign_in_recently();
  server.answer("/api/v1/auth/email/verify/send", Answer::with_body(GetParam().status, GetParam().body));
  const Reply reply = call("account_send_email_code");
  if (GetParam().succeeds) {
    EXPECT_EQ(reply, null_reply);
  } else {
    const auto* error = std::get_if<CommandError>(&reply);
    // Stops here if the reply is not an error, because the next line dereferences the pointer.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, "decode");
  }
  const auto sent = server.requests_to("/api/v1/auth/email/verify/send");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, "");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(sent[0].header("X-Reauth-Token"), "reauth-1");
}

INSTANTIATE_TEST_SUITE_P(Account, SendEmailCode,
                         testing::Values(EmptyAnswer{"NoContent", 204, "", true}, EmptyAnswer{"Null", 200, " null\n", true},
                                         EmptyAnswer{"EmptyBody", 200, "", false},
                                         EmptyAnswer{"ObjectBody", 200, "{}", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Password, VerifyEmailSendsTheTrimmedCodeEvenWhenEmptyAndRepliesTheRecord) {
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/auth/email/verify",
                Answer::with_body(200, R"({"platform_user_id":"5A0C4B3E1F2D4E5F8A9B0C1D2E3F4A5B","email":"e",)"
                                       R"("created_at":"c","email_verified":true})"));
  const std::string verified = R"({"platform_user_id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","email":"e",)"
                               R"("created_at":"c","role":"player","email_verified":true,"totp_enabled":false,)"
                               R"("game_profile":null})";
  EXPECT_EQ(call("account_verify_email", R"({"code":" \u2028"})"), Reply(Ok{verified}));
  EXPECT_EQ(call("account_verify_email", R"({"code":"\t778899 "})"), Reply(Ok{verified}));
  const auto sent = server.requests_to("/api/v1/auth/email/verify");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, R"({"code":""})");
  EXPECT_EQ(sent[1].body, R"({"code":"778899"})");
}

// No token is held, so both commands must stop before any request.
TEST_F(Password, SignedInEmailCommandsSignedOutSendNothing) {
  EXPECT_EQ(call("account_send_email_code"), signed_out_reply);
  EXPECT_EQ(call("account_verify_email", R"({"code":"1"})"), signed_out_reply);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
