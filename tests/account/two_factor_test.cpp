// Two-factor setup, enabling and disabling, and re-authentication with the token it keeps.
#include <gtest/gtest.h>

#include <limits>

#include "core/qr/totp_svg.hpp"
#include "tests/account/account_fixture.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Runs the two-factor and re-authentication commands against a scripted server, then checks the
// reply, the request sent and the token the client holds afterwards. A test that needs a session
// signs in first, scripts answers by path, and then calls the command. In the token tests
// answer_reauth sets the lifetime, account_reauth makes the client take the token, and
// get_reauth_token reads it back against the fixture's clock.
class TwoFactor : public AccountTest {
 protected:
  // The lifetime goes into the JSON unquoted, so it must be the text of a number. Text also lets a
  // test send a value as large as 2^64 - 1 digit for digit. The doubled braces are fmt escapes for
  // literal ones.
  void answer_reauth(std::string_view expires_in) {
    server.answer("/api/v1/auth/reauth",
                  Answer::with_body(200, fmt::format(R"({{"reauth_token":"reauth-new","expires_in":{}}})", expires_in)));
  }
};

struct CodeCase {
  // Becomes part of the gtest name, so it must be unique and hold no spaces or punctuation.
  std::string name;
  std::string command;
  std::string args;
  std::string method;
  std::string path;
  std::string body;
};

class CodeBodies : public TwoFactor, public testing::WithParamInterface<CodeCase> {};

TEST_P(CodeBodies, TrimTheCodeAndKeepThePassword) {
  const CodeCase& c = GetParam();
  sign_in_recently();
  server.answer("/api/v1/profiles/me/totp/enable", Answer::with_body(200, me_json()));
  server.answer("/api/v1/profiles/me/totp", Answer::with_body(200, me_json()));
  answer_reauth("300");

  const Reply reply = call(c.command, c.args);
  EXPECT_TRUE(std::holds_alternative<Ok>(reply));
  const auto sent = server.requests_to(c.path);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, c.method);
  // Compared byte for byte, so key order counts: code comes before password although the arguments
  // give password first.
  EXPECT_EQ(sent[0].body, c.body);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
}

INSTANTIATE_TEST_SUITE_P(
    Account, CodeBodies,
    testing::Values(
        CodeCase{"Enable", "account_totp_enable", R"({"code":" \t123456\t "})", "POST", "/api/v1/profiles/me/totp/enable",
                 R"({"code":"123456"})"},
        CodeCase{"EnableBlank", "account_totp_enable", R"({"code":" \n\u3000"})", "POST",
                 "/api/v1/profiles/me/totp/enable", R"({"code":""})"},
        CodeCase{"Disable", "account_totp_disable", R"({"code":"\u00a0654321\r\n"})", "DELETE", "/api/v1/profiles/me/totp",
                 R"({"code":"654321"})"},
        CodeCase{"DisableBlank", "account_totp_disable", R"({"code":""})", "DELETE", "/api/v1/profiles/me/totp",
                 R"({"code":""})"},
        CodeCase{"ReauthCode", "account_reauth", R"({"password":" pw ","code":"\t 111222 "})", "POST",
                 "/api/v1/auth/reauth", R"({"code":"111222","password":" pw "})"},
        CodeCase{"ReauthNoCode", "account_reauth", R"({"password":" pw "})", "POST", "/api/v1/auth/reauth",
                 R"({"password":" pw "})"},
        CodeCase{"ReauthNullCode", "account_reauth", R"({"password":"pw","code":null})", "POST", "/api/v1/auth/reauth",
                 R"({"password":"pw"})"},
        CodeCase{"ReauthEmptyCode", "account_reauth", R"({"password":"pw","code":""})", "POST", "/api/v1/auth/reauth",
                 R"({"password":"pw"})"},
        CodeCase{"ReauthBlankCode", "account_reauth", R"({"password":"pw","code":" \u2003\t"})", "POST",
                 "/api/v1/auth/reauth", R"({"password":"pw"})"}),
    [](const auto& info) { return info.param.name; });

TEST_F(TwoFactor, EnableAndDisableReplyTheAccount) {
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/profiles/me/totp/enable", Answer::with_body(200, me_json()));
  server.answer("/api/v1/profiles/me/totp", Answer::with_body(200, me_json()));
  EXPECT_EQ(call("account_totp_enable", R"({"code":"1"})"), Reply(Ok{me_reply()}));
  EXPECT_EQ(call("account_totp_disable", R"({"code":"1"})"), Reply(Ok{me_reply()}));
}

// The usable lifetime is 300 - 15 = 285 s. At 284 s and at 284.999 s the token is still returned;
// at exactly 285 s it is gone, so the limit itself counts as expired.
TEST_F(TwoFactor, ReauthKeepsTheTokenUntilFifteenSecondsBeforeItsExpiry) {
  sign_in("access-1", "refresh-1");
  answer_reauth("300");
  EXPECT_EQ(call("account_reauth", R"({"password":"pw"})"), null_reply);
  clock.advance(284s);
  EXPECT_EQ(api::get_reauth_token(*client), "reauth-new");
  clock.advance(999ms);
  EXPECT_EQ(api::get_reauth_token(*client), "reauth-new");
  clock.advance(1ms);
  EXPECT_EQ(api::get_reauth_token(*client), std::nullopt);
}

// With 15 nothing is left after the 15 second margin, and 3 and 0 fall below it. These must count
// as already expired, not wrap to a huge unsigned lifetime.
TEST_F(TwoFactor, AShortLivedReauthTokenIsNeverSent) {
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/profiles/me/sessions", Answer::with_body(200, "[]"));
  for (const std::string_view expires_in : {"15", "3", "0"}) {
    answer_reauth(expires_in);
    EXPECT_EQ(call("account_reauth", R"({"password":"pw"})"), null_reply);
    EXPECT_EQ(api::get_reauth_token(*client), std::nullopt) << expires_in;
  }
  // The command still goes through with an expired token; only the X-Reauth-Token header is left
  // out.
  EXPECT_EQ(call("account_sessions"), Reply(Ok{"[]"}));
  EXPECT_EQ(server.requests_to("/api/v1/profiles/me/sessions")[0].header("X-Reauth-Token"), std::nullopt);
}

// 18446744073709551615 seconds does not fit a signed 64-bit count, so a plain conversion would
// turn negative and expire the token at once. The lifetime has to be capped instead, and a year
// later the token is still held.
TEST_F(TwoFactor, AnEnormousLifetimeKeepsTheTokenWithoutWrappingAround) {
  sign_in("access-1", "refresh-1");
  answer_reauth(std::to_string(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(call("account_reauth", R"({"password":"pw"})"), null_reply);
  clock.advance(std::chrono::hours(24 * 365));
  EXPECT_EQ(api::get_reauth_token(*client), "reauth-new");
}

TEST_F(TwoFactor, ANewReauthReplacesTheOldTokenAndAFailedOneKeepsIt) {
  sign_in_recently();
  answer_reauth("600");
  EXPECT_EQ(call("account_reauth", R"({"password":"pw"})"), null_reply);
  // sign_in_recently leaves reauth-1 in the client, and the reauth request itself carries that
  // older token.
  EXPECT_EQ(server.requests_to("/api/v1/auth/reauth")[0].header("X-Reauth-Token"), "reauth-1");
  EXPECT_EQ(api::get_reauth_token(*client), "reauth-new");

  server.answer("/api/v1/auth/reauth", Answer::with_body(403, R"({"error":{"code":"totp_invalid","message":"bad"}})"));
  EXPECT_EQ(call("account_reauth", R"({"password":"pw","code":"1"})"), error_reply("totp_invalid", "bad"));
  EXPECT_EQ(api::get_reauth_token(*client), "reauth-new");

  // These answers have status 200, so the failure comes from reading a negative, fractional or
  // missing lifetime. Each carries the token x, which would show up below if it were stored before
  // the whole answer had been read.
  for (const std::string bad : {R"({"reauth_token":"x","expires_in":-1})", R"({"reauth_token":"x","expires_in":1.5})",
                                R"({"reauth_token":"x"})"}) {
    server.answer("/api/v1/auth/reauth", Answer::with_body(200, bad));
    const Reply reply = call("account_reauth", R"({"password":"pw"})");
    const auto* error = std::get_if<CommandError>(&reply);
    ASSERT_NE(error, nullptr) << bad;
    EXPECT_EQ(error->code, "decode") << bad;
    EXPECT_EQ(api::get_reauth_token(*client), "reauth-new") << bad;
  }
}

// The server puts the URL first and adds a qr field. The reply has its own fixed order, secret
// first, and drops the extra field.
TEST_F(TwoFactor, SetupRepliesSecretUrlAndTheUrlsQrCodeInThatOrder) {
  sign_in("access-1", "refresh-1");
  const std::string url = "otpauth://totp/Quillmarsh:steve?secret=JBFHX9CSUMMI2IFV&issuer=Quillmarsh";
  server.answer("/api/v1/profiles/me/totp",
                Answer::with_body(200, R"({"otpauth_url":")" + url + R"(","secret":"JBSWY3DPEHPK3PXP","qr":1})"));

  // The expected picture comes from the same function, so this test checks that the URL is passed
  // to it and not how the code is drawn.
  const auto svg = core::totp_qr_svg(url);
  ASSERT_TRUE(svg);
  json::Writer quoted(json::Style::compact);
  quoted.string(*svg);
  EXPECT_EQ(call("account_totp_setup"),
            Reply(Ok{R"({"secret":"JBSWY3DPEHPK3PXP","otpauth_url":")" + url + R"(","qr_svg":)" + quoted.take() + "}"}));
  const auto sent = server.requests_to("/api/v1/profiles/me/totp");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, "");
}

// The URL is 10 + 2400 = 2410 bytes, too long for the QR encoder. Setup still succeeds, so the
// caller gets the secret and URL with a null picture.
TEST_F(TwoFactor, SetupWithAUrlTooLongForAQrCodeRepliesNull) {
  sign_in("access-1", "refresh-1");
  const std::string url = "otpauth://" + std::string(2400, 'a');
  server.answer("/api/v1/profiles/me/totp",
                Answer::with_body(200, R"({"secret":"S","otpauth_url":")" + url + R"("})"));
  EXPECT_EQ(call("account_totp_setup"), Reply(Ok{R"({"secret":"S","otpauth_url":")" + url + R"(","qr_svg":null})"}));
}

TEST_F(TwoFactor, SetupRefusesAnAnswerWithoutItsUrl) {
  sign_in("access-1", "refresh-1");
  server.answer("/api/v1/profiles/me/totp", Answer::with_body(200, R"({"secret":"S"})"));
  const Reply reply = call("account_totp_setup");
  const auto* error = std::get_if<CommandError>(&reply);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, "decode");
  // Column 14 is the closing brace of {"secret":"S"}: the missing field is noticed only when the
  // object ends.
  EXPECT_EQ(error->message, "missing field `otpauth_url` at line 1 column 14");
}

TEST_F(TwoFactor, SignedOutAllFourFailWithoutARequest) {
  EXPECT_EQ(call("account_totp_setup"), signed_out_reply);
  EXPECT_EQ(call("account_totp_enable", R"({"code":"1"})"), signed_out_reply);
  EXPECT_EQ(call("account_totp_disable", R"({"code":"1"})"), signed_out_reply);
  EXPECT_EQ(call("account_reauth", R"({"password":"p"})"), signed_out_reply);
  EXPECT_TRUE(server.requests().empty());
}

// Signed in, so the refusals cannot come from a missing session. A null password is refused here,
// whereas the ReauthNullCode case accepts a null code as absent.
TEST_F(TwoFactor, MistypedArgumentsAreRefusedBeforeAnyRequest) {
  sign_in("access-1", "refresh-1");
  EXPECT_EQ(call("account_totp_enable", "{}"),
            Reply(Refusal{"invalid args `code` for command `account_totp_enable`: "
                          "command account_totp_enable missing required key code"}));
  EXPECT_EQ(call("account_reauth", R"({"password":"p","code":5})"),
            Reply(Refusal{"invalid args `code` for command `account_reauth`: invalid type: integer, expected a string"}));
  EXPECT_EQ(call("account_reauth", R"({"password":null})"),
            Reply(Refusal{"invalid args `password` for command `account_reauth`: "
                          "invalid type: null, expected a string"}));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qm::test
