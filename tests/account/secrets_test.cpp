// Passwords, codes and every token stay out of log lines, error texts and replies, on every way a
// command can fail.
#include <gtest/gtest.h>

#include <vector>

#include "tests/account/account_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

// Pushes recognizable secret strings through account commands under different failures and
// searches everything that comes out for them. Each pass restores the tokens, makes the calls and
// adds the reply texts to one list; a final check scans that list and the captured log. Some calls
// pass a number, array or object as a code or password, so texts about malformed arguments are
// searched too. A new call with a new secret needs an entry here, or the search will not look for
// it.
const std::vector<std::string> secrets{"pw-Secret-1",     "918273",          "access-Secret-2", "refresh-Secret-3",
                                       "reauth-Secret-4", "srv-access-Sx9",  "srv-refresh-Sy8", "new-pw-Secret-5",
                                       "code-Secret-6"};

// The calls that carry a secret, each with all it can carry.
const std::vector<std::pair<std::string, std::string>> secret_calls{
    {"account_login", R"({"login":"steve","password":"pw-Secret-1","code":"code-Secret-6"})"},
    {"account_login", R"({"login":"steve","password":"pw-Secret-1","code":918273})"},
    {"account_register", R"({"email":"e","password":"pw-Secret-1","nickname":"n"})"},
    {"account_change_password", R"({"oldPassword":"pw-Secret-1","newPassword":"new-pw-Secret-5"})"},
    {"account_change_password", R"({"oldPassword":918273,"newPassword":"new-pw-Secret-5"})"},
    {"account_reset_password", R"({"email":"e","code":"code-Secret-6","password":"new-pw-Secret-5"})"},
    {"account_verify_email", R"({"code":"code-Secret-6"})"},
    {"account_verify_email", R"({"code":918273})"},
    {"account_totp_enable", R"({"code":"code-Secret-6"})"},
    {"account_totp_disable", R"({"code":["918273"]})"},
    {"account_reauth", R"({"password":"pw-Secret-1","code":"code-Secret-6"})"},
    {"account_reauth", R"({"password":{"p":"pw-Secret-1"}})"},
    {"account_me", "{}"},
    {"account_sessions", "{}"},
    {"account_logout", "{}"},
    {"account_revoke_all", "{}"},
};

// Flattens the three kinds of reply into one searchable string. An error gives both its code and
// its message, and whatever is neither Ok nor an error must be a Refusal, since std::get throws
// otherwise.
std::string text_of(const Reply& reply) {
  if (const auto* ok = std::get_if<Ok>(&reply)) return ok->json;
  if (const auto* error = std::get_if<CommandError>(&reply)) return error->code + " " + error->message;
  return std::get<Refusal>(reply).text;
}

class Secrets : public AccountTest {
 protected:
  // Puts recognizable values in all three places a token is held: access, refresh and reauth. The
  // reauth token is given an hour on the test's clock so that it counts as current during the
  // calls.
  void hold_every_token() {
    sign_in("access-Secret-2", "refresh-Secret-3");
    api::set_reauth_token(*client, api::CachedToken{"reauth-Secret-4", clock.now() + std::chrono::hours(1)});
  }

  void run_all(std::vector<std::string>& texts) {
    for (const auto& [command, args] : secret_calls) {
      // Repeated before each call because some of them end the session. After a logout, for
      // example, the next command would find no token and stop before reaching the code under
      // test.
      hold_every_token();
      texts.push_back(text_of(call(command, args)));
    }
  }

  // Matches substrings, so a secret embedded in a longer text is found as well.
  void expect_no_secret(const std::vector<std::string>& texts, const LogCapture& log) {
    for (const std::string& text : texts) {
      for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
    const auto events = log.events();
    // Guards against an empty pass: with no events captured, the loops below would check nothing
    // and still succeed.
    EXPECT_FALSE(events.empty());
    for (const auto& event : events) {
      for (const std::string& secret : secrets) {
        EXPECT_EQ(event.message.find(secret), std::string::npos) << event.message;
        // Field values are searched apart from the message, since an error text may be logged as a
        // field.
        for (const auto& field : event.fields) {
          EXPECT_EQ(field.value.find(secret), std::string::npos) << event.message << " " << field.name;
        }
      }
    }
  }
};

TEST_F(Secrets, NoneLeavesThroughAnUnreachableServer) {
  RefusingPort closed;
  RefusingPort also_closed;
  // The client gets two addresses that both refuse, so texts about either of them are covered. It
  // must be in place before the first call.
  use_client(client_for({closed.base_url(), also_closed.base_url()}));
  LogCapture log;
  std::vector<std::string> texts;
  run_all(texts);
  expect_no_secret(texts, log);
}

TEST_F(Secrets, NoneLeavesThroughErrorAnswersBrokenAnswersOrARefusedRefresh) {
  LogCapture log;
  std::vector<std::string> texts;
  // Every path answers a broken session that holds tokens of its own.
  for (const std::string path :
       {"/api/v1/auth/login", "/api/v1/auth/register", "/api/v1/profiles/me/password", "/api/v1/auth/reauth"}) {
    // The tokens sit beside fields of the wrong type, such as a number for "me", so a decoding
    // error that quoted its input would reveal them.
    server.answer(path, Answer::with_body(200, R"({"access_token":"srv-access-Sx9","refresh_token":"srv-refresh-Sy8",)"
                                               R"("reauth_token":"srv-access-Sx9","expires_in":"srv-x","me":1})"));
  }
  // The error page repeats the refresh token the client holds; a message that included the
  // response body would be caught.
  server.answer("/api/v1/auth/logout", Answer::with_body(500, "<html>refresh-Secret-3</html>"));
  server.answer("/api/v1/auth/password/reset", Answer::with_body(400, "not json"));
  run_all(texts);

  // Then every signed-in call meets a refused token and a refresh that fails, and then one refused.
  server.answer("/api/v1/profiles/me/password", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/auth/reauth", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/auth/email/verify", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/profiles/me/totp/enable", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/profiles/me", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/profiles/me/sessions", Answer::with_body(401, unauthorized_answer));
  server.answer("/api/v1/auth/refresh", Answer::with_body(500, "boom"));
  run_all(texts);
  // A refresh that fails with 500 and one refused with 401 are different outcomes, so the calls
  // are repeated for each.
  server.answer("/api/v1/auth/refresh", Answer::with_body(401, unauthorized_answer));
  run_all(texts);
  // One check covers all three passes, 16 calls each, so 48 texts.
  expect_no_secret(texts, log);
}

}  // namespace
}  // namespace qm::test
