// account_me, account_login, account_register, account_logout and account_change_nickname: what
// each sends, with which credentials, and what it leaves of the session.
#include <gtest/gtest.h>

#include "tests/account/account_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

// Checks the life of a session through the commands that begin, use and end it. Tests put tokens
// into the store and the client, script the answers, call a command, and then look at the requests
// sent and the tokens that remain. A successful login or registration replaces the stored token, a
// refused login changes nothing, and logout clears everything even when its request fails. Two
// tables cover how login arguments become a body and which logout answers count as failures.
class SignIn : public AccountTest {};

// Being signed out is a normal result for this command, so it replies null and not an error.
TEST_F(SignIn, MeWithoutAStoredTokenIsNullAndSendsNothing) {
  EXPECT_EQ(call("account_me"), null_reply);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignIn, MeAfterARefusedRefreshIsNullAndForgetsTheStoredToken) {
  // There is a refresh token but no access token, so the command has to refresh before it can ask
  // for the account.
  store->save_refresh_token("refresh-old");
  server.answer("/api/v1/auth/refresh", Answer::with_body(401, unauthorized_answer));

  EXPECT_EQ(call("account_me"), null_reply);
  EXPECT_EQ(store->stored(), std::nullopt);
  EXPECT_EQ(call("account_me"), null_reply);
  // The second call adds no request, because the refused token is gone; the single one counted is
  // the first call's refresh.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(server.requests_to("/api/v1/profiles/me").empty());
}

TEST_F(SignIn, MeWithTheServerUnreachableIsANetworkErrorAndKeepsTheSession) {
  RefusingPort closed;
  // The client is replaced before signing in, since the access token is cached on the client
  // itself.
  use_client(client_for({closed.base_url()}));
  sign_in("access-1", "refresh-1");

  const Reply reply = call("account_me");
  const auto* error = std::get_if<CommandError>(&reply);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, "network");
  EXPECT_TRUE(error->message.starts_with("cannot reach the Quillmarsh server: ")) << error->message;
  // An unreachable server says nothing about the token, so it must survive, unlike after a refused
  // refresh.
  EXPECT_EQ(store->stored(), "refresh-1");
}

// One refresh and one retry are the limit. The second 401 is passed on as the server's error,
// leaving two requests, with access-1 and then access-2.
TEST_F(SignIn, MeRefusedBeforeAndAfterTheRefreshGivesTheServersCode) {
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/profiles/me", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2")));

  EXPECT_EQ(call("account_me"), error_reply("unauthorized", "token expired"));
  const auto sent = server.requests_to("/api/v1/profiles/me");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer access-2");
}

// The reply is compared as exact text, so an additional key would fail the test.
TEST_F(SignIn, MeRepliesTheRecordWithTheApisKeysOnly) {
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/profiles/me", Answer::with_body(200, me_json()));
  EXPECT_EQ(call("account_me"), Reply(Ok{me_reply()}));
}

// The args are what the user typed, as JSON; the body is the exact request expected from them.
struct LoginCase {
  std::string name;
  std::string args;
  std::string body;
};

class LoginBodies : public SignIn, public testing::WithParamInterface<LoginCase> {};

TEST_P(LoginBodies, SendsTheTrimmedLoginAndCodeAndThePasswordAsTyped) {
  server.answer("/api/v1/auth/login", Answer::with_body(200, session_with("access-9", "refresh-9")));
  // Signing in first gives the client tokens it could attach, which makes the missing headers
  // below meaningful. It also leaves an older session that the login has to replace.
  sign_in_recently();

  EXPECT_EQ(call("account_login", GetParam().args), Reply(Ok{me_reply()}));
  EXPECT_EQ(only_request("/auth/login").body, GetParam().body);
  const auto sent = server.requests_to("/api/v1/auth/login");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(sent[0].header("X-Reauth-Token"), std::nullopt);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(store->stored(), "refresh-9");
  EXPECT_EQ(client->access_token().valid_token(clock.now()), "access-9");
}

// The delimiter j is needed because the text contains a parenthesis followed by a quote, which
// would end a plain raw string.
const std::string device = R"j("device_name":"Quillmarsh Launcher (windows)")j";

INSTANTIATE_TEST_SUITE_P(
    Account, LoginBodies,
    testing::Values(
        LoginCase{"NoCode", R"({"login":" steve ","password":" pw "})",
                  "{" + device + R"(,"login":"steve","password":" pw "})"},
        LoginCase{"NullCode", R"({"login":"steve","password":"pw","code":null})",
                  "{" + device + R"(,"login":"steve","password":"pw"})"},
        LoginCase{"EmptyCode", R"({"login":"steve","password":"pw","code":""})",
                  "{" + device + R"(,"login":"steve","password":"pw"})"},
        LoginCase{"BlankCode", R"({"login":"steve","password":"pw","code":" \t\u3000\n"})",
                  "{" + device + R"(,"login":"steve","password":"pw"})"},
        LoginCase{"CodeWithBlanks", R"({"login":"\u00a0steve@example.org\u2029","password":"\tpw\u3000","code":" 12 34\t"})",
                  R"({"code":"12 34",)" + device + R"(,"login":"steve@example.org","password":"\tpw　"})"},
        LoginCase{"InnerBlanksStay", R"({"login":"st eve","password":"p w","code":"\u2003123456"})",
                  R"({"code":"123456",)" + device + R"(,"login":"st eve","password":"p w"})"}),
    [](const auto& info) { return info.param.name; });

// This 401 concerns the login, not the access token held, so it must not end the session. The
// refresh, access and reauth tokens all stay, and the server's code reaches the caller so that it
// can ask for the second factor.
TEST_F(SignIn, ARefusedLoginKeepsThePreviousSessionAndRepliesTheServersError) {
  sign_in_recently();
  server.answer("/api/v1/auth/login",
                Answer::with_body(401, R"({"error":{"code":"totp_code_required","message":"enter your code"}})"));

  EXPECT_EQ(call("account_login", R"({"login":"steve","password":"pw"})"),
            error_reply("totp_code_required", "enter your code"));
  EXPECT_EQ(store->stored(), "refresh-1");
  EXPECT_EQ(client->access_token().valid_token(clock.now()), "access-1");
  EXPECT_EQ(api::get_reauth_token(*client), "reauth-1");
}

TEST_F(SignIn, RegisterSendsTheAddressAndNicknameTrimmedAndSignsIn) {
  server.answer("/api/v1/auth/register", Answer::with_body(200, session_with("access-9", "refresh-9")));
  // The newline and tab around the address and nickname go, while the blanks around the password
  // stay.
  EXPECT_EQ(call("account_register", R"({"email":" a@b.c\n","password":"  secret ","nickname":"\tSteve "})"),
            Reply(Ok{me_reply()}));
  EXPECT_EQ(only_request("/auth/register").body,
            "{" + device + R"(,"email":"a@b.c","nickname":"Steve","password":"  secret "})");
  EXPECT_EQ(server.requests_to("/api/v1/auth/register")[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(store->stored(), "refresh-9");
}

// The refresh token travels in the body and is the request's sole credential. Afterwards the
// store, the access token and the reauth token must all be empty.
TEST_F(SignIn, LogoutSendsTheStoredTokenWithoutCredentialsAndSignsOut) {
  sign_in_recently();
  server.answer("/api/v1/auth/logout", Answer::with_body(200, R"({"ok":true})"));

  EXPECT_EQ(call("account_logout"), null_reply);
  const auto sent = server.requests_to("/api/v1/auth/logout");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"refresh_token":"refresh-1"})");
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(sent[0].header("X-Reauth-Token"), std::nullopt);
  EXPECT_EQ(store->stored(), std::nullopt);
  EXPECT_EQ(client->access_token().valid_token(clock.now()), std::nullopt);
  EXPECT_EQ(api::get_reauth_token(*client), std::nullopt);
}

TEST_F(SignIn, LogoutWithoutAStoredTokenSendsNothingAndStillClearsTheCaches) {
  // Fills the two caches directly and leaves the store empty, a state in which there is no refresh
  // token to send but still something to clear.
  client->access_token().replace(api::CachedToken{"access-1", clock.now() + std::chrono::hours(1)});
  api::set_reauth_token(*client, api::CachedToken{"reauth-1", clock.now() + std::chrono::hours(1)});

  EXPECT_EQ(call("account_logout"), null_reply);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(client->access_token().valid_token(clock.now()), std::nullopt);
  EXPECT_EQ(api::get_reauth_token(*client), std::nullopt);
}

// A status and body that logout must treat as a failed request.
struct FailedLogout {
  std::string name;
  int status;
  std::string body;
};

class FailedLogouts : public SignIn, public testing::WithParamInterface<FailedLogout> {};

// The caller still gets null, because signing out locally does not depend on the server; the
// failure shows up as one warning with an error field.
TEST_P(FailedLogouts, OnlyWarnAndStillSignOut) {
  sign_in_recently();
  server.answer("/api/v1/auth/logout", Answer::with_body(GetParam().status, GetParam().body));
  LogCapture log;

  EXPECT_EQ(call("account_logout"), null_reply);
  const auto warned = log.with_message("logout request failed", log::Level::warn);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].target, "qm_api_client");
  EXPECT_TRUE(warned[0].field("error").has_value());
  EXPECT_EQ(store->stored(), std::nullopt);
  EXPECT_EQ(client->access_token().valid_token(clock.now()), std::nullopt);
}

// A 200 needs a readable body: an empty one and a lone brace both count as failures, although the
// status is a success.
INSTANTIATE_TEST_SUITE_P(Account, FailedLogouts,
                         testing::Values(FailedLogout{"ServerError", 500, "oops"},
                                         FailedLogout{"EmptySuccess", 200, ""},
                                         FailedLogout{"MalformedSuccess", 200, "{"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SignIn, LogoutWithTheServerUnreachableWarnsAndSignsOut) {
  RefusingPort closed;
  // The swap comes before sign_in, so the tokens belong to the client that makes the call.
  use_client(client_for({closed.base_url()}));
  sign_in("access-1", "refresh-1");
  LogCapture log;

  EXPECT_EQ(call("account_logout"), null_reply);
  const auto warned = log.with_message("logout request failed", log::Level::warn);
  ASSERT_EQ(warned.size(), 1u);
  // The text in the log has the same beginning as the network error that account_me replies.
  EXPECT_TRUE(warned[0].field("error")->starts_with("cannot reach the Quillmarsh server: "));
  EXPECT_EQ(store->stored(), std::nullopt);
  EXPECT_EQ(client->access_token().valid_token(clock.now()), std::nullopt);
}

// The counterpart of the EmptySuccess row: an empty body is accepted with 204 but not with 200.
TEST_F(SignIn, LogoutAnsweredWithNoContentSucceedsWithoutAWarning) {
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/auth/logout", Answer::with_body(204, ""));
  LogCapture log;
  EXPECT_EQ(call("account_logout"), null_reply);
  EXPECT_TRUE(log.with_message("logout request failed").empty());
}

// The name loses its wide blank and trailing space before it is sent. The reply is built from the
// server's answer, not from the name typed, and the request carries both the access and the reauth
// token.
TEST_F(SignIn, ChangeNicknamePutsTheTrimmedNameSignedIn) {
  sign_in_recently();
  server.answer("/api/v1/profiles/me/nickname", Answer::with_body(200, me_json()));

  EXPECT_EQ(call("account_change_nickname", R"({"nickname":"\u3000Alex_2 "})"), Reply(Ok{me_reply()}));
  const auto sent = server.requests_to("/api/v1/profiles/me/nickname");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[0].body, R"({"nickname":"Alex_2"})");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  EXPECT_EQ(sent[0].header("X-Reauth-Token"), "reauth-1");
}

// Unlike account_me, which replies null when signed out, this command needs an account and replies
// the signed-out error.
TEST_F(SignIn, ChangeNicknameSignedOutSendsNothing) {
  EXPECT_EQ(call("account_change_nickname", R"({"nickname":"Alex"})"), signed_out_reply);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
