// The signed-in call: the cached access token, one refresh on "unauthorized", the end of a
// session the server refuses, and the re-authentication header.
#include <gtest/gtest.h>

#include <thread>

#include "api/client/request.hpp"
#include "api/session/session.hpp"
#include "tests/support/api_fixture.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using api::Method;

// With status 401 this code starts a refresh. One test sends it with 403 to show that the code
// alone does not.
const char* const unauthorized = R"({"error":{"code":"unauthorized","message":"token expired"}})";

class SignedIn : public ApiTest {
 protected:
  api::ApiResult<json::Unit> call() {
    return api::request_authed<json::Unit>(*client, Method::post, "/thing", std::nullopt);
  }
  // A request without the header gives an empty string, so the list keeps one entry for each
  // request, in the order they came.
  std::vector<std::string> bearers() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests_to("/api/v1/thing")) out.push_back(r.header("Authorization").value_or(""));
    return out;
  }
};

TEST_F(SignedIn, UnauthorizedLeadsToOneRefreshAndOneRepeatWithTheNewBearer) {
  sign_in("old-access", "refresh-1");
  server.answer_in_turn("/api/v1/thing", {Answer::with_body(401, unauthorized), Answer::with_body(204, "")});
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("new-access", "refresh-2")));

  ASSERT_TRUE(call());
  auto refreshes = server.requests_to("/api/v1/auth/refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].method, "POST");
  // The refresh token travels in the body and the refused access token is left out, so the refresh
  // does not depend on it.
  EXPECT_EQ(refreshes[0].body, R"({"refresh_token":"refresh-1"})");
  EXPECT_EQ(refreshes[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(bearers(), (std::vector<std::string>{"Bearer old-access", "Bearer new-access"}));
  EXPECT_EQ(store->stored(), "refresh-2");
}

TEST_F(SignedIn, ASecondUnauthorizedIsTheResult) {
  sign_in();
  // Every request to the path gets this answer, so the repeat with the new token fails too. The
  // client must then hand back that error instead of refreshing again: one refresh and two calls
  // in all.
  server.answer("/api/v1/thing", Answer::with_body(401, unauthorized));
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("new-access", "refresh-2")));
  auto result = call();
  EXPECT_EQ(api_error(result).code, "unauthorized");
  EXPECT_EQ(api_error(result).status, 401);
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
  EXPECT_EQ(server.requests_to("/api/v1/thing").size(), 2u);
}

// Three 401 answers miss the code, by a capital letter, by another code and by an empty body. The
// last answer has the right code but the wrong status. None may start a refresh.
TEST_F(SignedIn, OnlyTheExactCodeOnA401Refreshes) {
  sign_in();
  for (const char* body : {R"({"error":{"code":"Unauthorized","message":"m"}})",
                           R"({"error":{"code":"reauth_required","message":"m"}})", ""}) {
    server.answer("/api/v1/thing", Answer::with_body(401, body));
    auto result = call();
    EXPECT_EQ(api_error(result).status, 401) << body;
  }
  server.answer("/api/v1/thing", Answer::with_body(403, unauthorized));
  EXPECT_EQ(api_error(call()).code, "unauthorized");
  EXPECT_TRUE(server.requests_to("/api/v1/auth/refresh").empty());
}

TEST_F(SignedIn, ARefreshRefusedWith401EndsTheSession) {
  sign_in("old-access", "refresh-1");
  // Set so that the test can show that the end of the session drops this token along with the
  // stored refresh token and the cached access token.
  api::set_reauth_token(*client, api::CachedToken{"reauth-1", clock.now() + 1h});
  server.answer("/api/v1/thing", Answer::with_body(401, unauthorized));
  server.answer("/api/v1/auth/refresh", Answer::with_body(401, R"({"error":{"code":"invalid_token","message":"m"}})"));

  auto result = call();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_not_signed_in());
  EXPECT_EQ(store->stored(), std::nullopt);
  EXPECT_EQ(client->access_token().valid_token(clock.now()), std::nullopt);
  EXPECT_EQ(api::get_reauth_token(*client), std::nullopt);
  // There is no new token, so the call is not repeated.
  EXPECT_EQ(server.requests_to("/api/v1/thing").size(), 1u);

  // Signed out now: nothing more is sent.
  EXPECT_TRUE(call().error().is_not_signed_in());
  // Both requests belong to the first call: the call itself and its refresh.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(SignedIn, AnyOtherRefreshFailureKeepsTheStoredSession) {
  // The token lives 60 seconds and is used until 30 seconds before its expiry. At 31 seconds it no
  // longer counts as valid, so the call has to refresh first.
  sign_in("old-access", "refresh-1", 60);
  clock.advance(31s);  // the cached token has run out
  server.answer("/api/v1/auth/refresh", Answer::with_body(500, ""));
  auto result = call();
  EXPECT_EQ(api_error(result).message, "HTTP 500 Internal Server Error");
  EXPECT_EQ(store->stored(), "refresh-1");
  // The number of clears is checked as well as the value, because a store that was cleared and
  // then written again would hold the same token.
  EXPECT_EQ(store->clears(), 0u);
  // The refresh failed before there was a bearer to send, so the call itself never went out.
  EXPECT_TRUE(server.requests_to("/api/v1/thing").empty());
}

TEST_F(SignedIn, WithNoStoredRefreshTokenNothingIsSent) {
  auto result = call();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_not_signed_in());
  EXPECT_EQ(api::format_api_error(result.error()), "not signed in");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignedIn, TheCachedTokenIsUsedUntil30SecondsBeforeItsExpiry) {
  sign_in("first-access", "refresh-1", 100);
  server.answer("/api/v1/thing", Answer::with_body(204, ""));
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("second-access", "refresh-2")));
  // A life of 100 seconds less the margin of 30 leaves 70. One nanosecond before that the first
  // token is still used, and at exactly 70 seconds the client refreshes, so the limit itself is
  // already too late.
  clock.advance(70s - 1ns);
  ASSERT_TRUE(call());
  clock.advance(1ns);
  ASSERT_TRUE(call());
  EXPECT_EQ(bearers(), (std::vector<std::string>{"Bearer first-access", "Bearer second-access"}));
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(SignedIn, AFreshClientWithAStoredTokenRefreshesBeforeItsFirstRequest) {
  // Only the store is filled, as after a restart. The client has no access token in memory and
  // must trade the stored one before it can send the call.
  store->save_refresh_token("stored-refresh");
  server.answer("/api/v1/thing", Answer::with_body(204, ""));
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("fresh-access", "refresh-2")));
  ASSERT_TRUE(call());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/api/v1/auth/refresh");
  EXPECT_EQ(requests[0].body, R"({"refresh_token":"stored-refresh"})");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer fresh-access");
}

TEST_F(SignedIn, ARefreshSeesATokenAnotherTaskRenewedMeanwhile) {
  sign_in("renewed-access", "refresh-1");
  // The second argument is the token the caller found stale. The cache already holds a different,
  // valid one, so that is returned and the refresh token is not spent.
  auto renewed = api::refresh_session(*client, std::string("stale-access"));
  EXPECT_EQ(renewed, "renewed-access");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignedIn, ConcurrentRefreshesOfOneStaleTokenSendOneRequest) {
  store->save_refresh_token("refresh-1");
  Answer slow = Answer::with_body(200, session_json("new-access", "refresh-2"));
  // Holds the first refresh open for 200 milliseconds, so that the other threads ask while it is
  // still running.
  slow.stall = 200ms;
  server.answer("/api/v1/auth/refresh", slow);
  // Filled with an error, so a worker that wrote nothing would fail the comparison below. The
  // vector gets its full size before the threads start, which keeps their references valid, and
  // each thread writes only its own element.
  std::vector<api::ApiResult<std::string>> results(4, std::unexpected(api::ApiError::not_signed_in()));
  std::vector<std::thread> workers;
  for (auto& result : results) {
    workers.emplace_back([&] { result = api::refresh_session(*client, std::string("stale")); });
  }
  // The results may be read only after every thread has been joined.
  for (auto& w : workers) w.join();
  for (const auto& result : results) EXPECT_EQ(result, "new-access");
  EXPECT_EQ(server.requests_to("/api/v1/auth/refresh").size(), 1u);
}

TEST_F(SignedIn, TheReauthenticationHeaderGoesWithTheBearerWhileItIsFresh) {
  sign_in("access-1", "refresh-1", 3600);
  server.answer("/api/v1/thing", Answer::with_body(204, ""));
  // This token lives 100 seconds less its own margin, while the access token lives an hour. The
  // two can therefore run out separately.
  api::set_reauth_token(*client, api::expiring_token("reauth-1", clock.now(), 100, api::reauth_token_margin));

  ASSERT_TRUE(call());
  // The last argument is the bearer, and none is given. The other token is still fresh at this
  // moment, so its absence from the second request comes from the missing bearer and not from
  // time.
  ASSERT_TRUE(api::request_json<json::Unit>(*client, Method::post, "/thing", std::nullopt, std::nullopt));
  // After 85 seconds the token is within its margin and is left out. The call still goes through
  // with the bearer alone.
  clock.advance(85s);
  ASSERT_TRUE(call());

  auto requests = server.requests_to("/api/v1/thing");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header("X-Reauth-Token"), "reauth-1");
  EXPECT_EQ(requests[1].header("X-Reauth-Token"), std::nullopt);  // no bearer, no re-authentication
  EXPECT_EQ(requests[2].header("X-Reauth-Token"), std::nullopt);
  EXPECT_EQ(requests[2].header("Authorization"), "Bearer access-1");
}

TEST_F(SignedIn, AReauthenticationTokenUnfitForAHeaderStopsTheRequestBeforeSending) {
  sign_in();
  // The two bytes after "bad" are not ASCII. The whole request is given up, instead of being sent
  // without the header, and the failure is of the request kind because no connection was at fault.
  api::set_reauth_token(*client, api::CachedToken{"bad\xc3\xa9token", clock.now() + 1h});
  auto result = call();
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().as_network());
  EXPECT_EQ(result.error().as_network()->failure.kind, net::HttpErrorKind::request);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignedIn, SetSessionStoresTheRefreshTokenAndGivesTheAccount) {
  api::Session first = session("a", "r", 10);
  first.me.email = "alex@example.org";
  EXPECT_EQ(api::set_session(*client, first).email, "alex@example.org");
  EXPECT_EQ(store->stored(), "r");
  EXPECT_EQ(client->access_token().valid_token(clock.now()), std::nullopt);  // 10 s is inside the margin
  // One second is left once the margin of 30 is taken from 31, so this token counts as valid. The
  // 10 seconds above did not reach past the margin.
  api::set_session(*client, session("a2", "r2", 31));
  EXPECT_EQ(client->access_token().valid_token(clock.now()), "a2");
  api::clear_session(*client);
  EXPECT_EQ(store->stored(), std::nullopt);
  EXPECT_EQ(client->access_token().valid_token(clock.now()), std::nullopt);
}

}  // namespace
}  // namespace qm::test
