// Tokens stay with the host they were meant for and never reach a log line or an error text.
#include <gtest/gtest.h>

#include <functional>

#include "api/account/sign_in.hpp"
#include "api/account/two_factor.hpp"
#include "api/client/request.hpp"
#include "api/client/upload.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using api::Method;

class Secrets : public ApiTest {
 protected:
  void sign_in_with_reauth() {
    // These values share the prefix "secret-", which the last test searches for in the collected
    // texts.
    sign_in("secret-access", "secret-refresh");
    api::set_reauth_token(*client, api::CachedToken{"secret-reauth", clock.now() + 1h});
  }
  api::ApiResult<json::Unit> call(api::ApiClient& c) {
    return api::request_authed<json::Unit>(c, Method::get, "/thing", std::nullopt);
  }
};

TEST_F(Secrets, ARedirectToAnotherHostCarriesNeitherCredential) {
  FakeHttpServer other;
  other.answer("/landing", Answer::with_body(204, ""));
  // The call is a GET without a body, so the client may follow this 307. Requests that carry a
  // body are refused at the same point, as a later test shows.
  server.answer("/api/v1/thing", Answer::redirect(307, other.url("/landing", "localhost")));
  sign_in_with_reauth();

  ASSERT_TRUE(call(*client));
  auto landed = other.requests_to("/landing");
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(landed[0].header("X-Reauth-Token"), std::nullopt);
  // The first hop did carry the token. Without this check the two absences above would also hold
  // if no token had been set at all.
  EXPECT_EQ(server.requests_to("/api/v1/thing")[0].header("X-Reauth-Token"), "secret-reauth");
}

// Only the path changes here, so both credentials must arrive a second time. This keeps the
// stripping tied to the change of host and not to redirects as such.
TEST_F(Secrets, ARedirectOnTheSameHostKeepsThem) {
  server.answer("/api/v1/thing", Answer::redirect(307, server.url("/api/v1/moved")));
  server.answer("/api/v1/moved", Answer::with_body(204, ""));
  sign_in_with_reauth();
  ASSERT_TRUE(call(*client));
  auto moved = server.requests_to("/api/v1/moved");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].header("Authorization"), "Bearer secret-access");
  EXPECT_EQ(moved[0].header("X-Reauth-Token"), "secret-reauth");
}

TEST_F(Secrets, APasswordCodeOrRefreshTokenIsNotSentOnToAnotherOrigin) {
  FakeHttpServer other;  // another port: another origin
  // The other server would answer each path with a valid session. A client that followed the
  // redirect would therefore succeed and store "elsewhere-refresh", so the failure expected below
  // can only come from refusing to follow.
  for (const char* path : {"/api/v1/auth/login", "/api/v1/auth/reauth", "/api/v1/auth/refresh"}) {
    other.answer(path, Answer::with_body(200, session_json("elsewhere-access", "elsewhere-refresh")));
  }
  struct Case {
    std::string path;
    std::function<std::optional<api::ApiError>()> send;
  };
  // The calls return results of different value types. This reduces each to its error, or to
  // nothing on success, so that they fit one function type in the table.
  const auto failure = [](const auto& result) { return result ? std::nullopt : std::optional(result.error()); };
  const std::vector<Case> cases{
      {"/api/v1/auth/login",
       [&] { return failure(api::sign_in(*client, "steve", api::Secret{"hunter2"}, api::Secret{"123456"})); }},
      {"/api/v1/auth/reauth",
       [&] { return failure(api::reauthenticate(*client, api::Secret{"hunter2"}, api::Secret{"123456"})); }},
      {"/api/v1/auth/refresh", [&] { return failure(api::refresh_session(*client, "access-1")); }},
  };
  const std::string here = server.base_url();
  // Both statuses ask the client to repeat the method and the body at the new address, which is
  // what would hand over the password or token.
  for (const int status : {307, 308}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << status << " " << c.path);
      // Each round starts from the same session. The cached token must be "access-1", the one the
      // refresh case names as stale: with a different one cached, refresh_session would return it
      // and send nothing.
      sign_in("access-1", "refresh-1");
      server.answer(c.path, Answer::redirect(status, other.url(c.path)));

      const auto error = c.send();

      ASSERT_TRUE(error.has_value());
      ASSERT_TRUE(error->as_network());
      EXPECT_EQ(api::format_api_error(*error),
                "cannot reach the Quillmarsh server: error following redirect for url (" + here + c.path +
                    "): a " + std::to_string(status) + " redirect would send the request's body from " + here +
                    " to " + other.base_url());
      EXPECT_EQ(store->stored(), "refresh-1") << "the session is left as it was";
    }
  }
  // Checked once after all six rounds, two statuses by three paths.
  EXPECT_TRUE(other.requests().empty());
}

TEST_F(Secrets, NoTokenAppearsInALogLineOrAnErrorText) {
  // Stands before the first call so that the events of every call below are captured.
  LogCapture log;
  std::vector<std::string> texts;
  // Only failures add a text, so the size of the list later tells how many calls failed.
  auto note = [&](const auto& result) {
    if (!result) texts.push_back(api::format_api_error(result.error()));
  };

  // Unreachable addresses, with every kind of token in play.
  RefusingPort closed;
  RefusingPort also_closed;
  auto unreachable = client_for({closed.base_url(), also_closed.base_url()});
  api::set_session(*unreachable, session("secret-access", "secret-refresh"));
  api::set_reauth_token(*unreachable, api::CachedToken{"secret-reauth", clock.now() + 1h});
  note(call(*unreachable));
  note(api::upload_bytes(*unreachable, "/admin/uploads", "bytes", "image/png"));

  // A refresh the server refuses, and one that fails otherwise.
  sign_in_with_reauth();
  server.answer("/api/v1/thing", Answer::with_body(401, R"({"error":{"code":"unauthorized","message":"m"}})"));
  server.answer("/api/v1/auth/refresh", Answer::with_body(500, "<p>oops</p>"));
  note(call(*client));
  // This answer holds a token but is not a complete session, so decoding it fails. The error must
  // not quote the body it could not read.
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, R"({"access_token":"secret-new"})"));
  note(call(*client));
  // The 401 comes last of the three because it ends the session. The earlier failures leave it in
  // place, so the next call can try to refresh again.
  server.answer("/api/v1/auth/refresh", Answer::with_body(401, ""));
  note(call(*client));

  // Tokens that cannot be sent as headers.
  sign_in("secret-access\xc3\xa9", "secret-refresh");
  note(call(*client));
  sign_in("secret-access", "secret-refresh");
  api::set_reauth_token(*client, api::CachedToken{"secret-reauth\n", clock.now() + 1h});
  note(call(*client));

  // Seven calls are noted: two unreachable, three with a failed refresh and two with unfit tokens.
  // The bound keeps the search below from passing because the calls succeeded.
  ASSERT_GE(texts.size(), 6u);
  for (const auto& event : log.events()) {
    texts.push_back(event.message);
    for (const auto& field : event.fields) texts.push_back(field.value);
  }
  // Shows that the capture worked, since an empty log would pass the search for nothing.
  ASSERT_FALSE(log.with_message("server unreachable").empty());
  for (const auto& text : texts) EXPECT_EQ(text.find("secret-"), std::string::npos) << text;
}

}  // namespace
}  // namespace qm::test
