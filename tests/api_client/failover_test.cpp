// Fail-over across the base addresses and the active address that later requests start at.
#include <gtest/gtest.h>

#include "api/client/request.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

using api::Method;

// Requests start at the client's active address and go down its list in order. Each test builds a
// client over closed, whose connections fail, and over second or the base fixture's server, then
// checks three things against each other: the result, the index in active_base(), and the warnings
// caught by LogCapture. A LogCapture is created before the request whose messages it is to catch.
class Failover : public ApiTest {
 protected:
  // Sends no body and no token. The servers see the path as "/api/v1/ping", and because the result
  // type is json::Unit, a 204 reply counts as success.
  api::ApiResult<json::Unit> ping(api::ApiClient& c, Method method = Method::get) {
    return api::request_json<json::Unit>(c, method, "/ping", std::nullopt, std::nullopt);
  }

  RefusingPort closed;
  FakeHttpServer second;
};

TEST_F(Failover, AClosedFirstAddressMovesRequestsToTheSecondForGood) {
  second.answer("/api/v1/ping", Answer::with_body(204, ""));
  auto c = client_for({closed.base_url(), second.base_url()});
  LogCapture log;

  // A refused connection means no server has seen the request, so even a POST may go on to the
  // next address. The time-limit test below shows the opposite for a POST that was sent but not
  // answered.
  ASSERT_TRUE(ping(*c, Method::post));
  auto unreachable = log.with_message("server unreachable", log::Level::warn);
  ASSERT_EQ(unreachable.size(), 1u);
  EXPECT_EQ(unreachable[0].target, "qm_api_client");
  EXPECT_EQ(unreachable[0].field("server"), closed.base_url());
  EXPECT_NE(unreachable[0].field("error").value_or("").find("/api/v1/ping"), std::string::npos);
  auto switched = log.with_message("switched Quillmarsh server address", log::Level::warn);
  ASSERT_EQ(switched.size(), 1u);
  EXPECT_EQ(switched[0].field("server"), second.base_url());
  EXPECT_EQ(c->active_base().load(), 1u);

  // This request starts at index 1, so closed is not tried again: both message counts stay at 1
  // while second reaches two requests.
  ASSERT_TRUE(ping(*c));
  EXPECT_EQ(log.with_message("server unreachable").size(), 1u);
  EXPECT_EQ(log.with_message("switched Quillmarsh server address").size(), 1u);
  EXPECT_EQ(second.requests_to("/api/v1/ping").size(), 2u);
}

TEST_F(Failover, AnyAnswerMakesItsAddressTheActiveOne) {
  // A 500 is still an answer. The caller gets it as an API error with code "http", yet the address
  // that gave it becomes the active one.
  second.answer("/api/v1/ping", Answer::with_body(500, ""));
  auto c = client_for({closed.base_url(), second.base_url()});
  auto result = ping(*c);
  EXPECT_EQ(api_error(result).code, "http");
  EXPECT_EQ(c->active_base().load(), 1u);
}

TEST_F(Failover, WrapsAroundFromTheActiveAddress) {
  RefusingPort also_closed;
  server.answer("/api/v1/ping", Answer::with_body(204, ""));
  auto c = client_for({server.base_url(), closed.base_url(), also_closed.base_url()});
  // Starting at index 1 of three, the order is 1, 2, then 0. The two warnings therefore name
  // closed and also_closed in that order, and the request ends at index 0.
  c->active_base().store(1);
  LogCapture log;
  ASSERT_TRUE(ping(*c));
  auto unreachable = log.with_message("server unreachable");
  ASSERT_EQ(unreachable.size(), 2u);
  EXPECT_EQ(unreachable[0].field("server"), closed.base_url());
  EXPECT_EQ(unreachable[1].field("server"), also_closed.base_url());
  EXPECT_EQ(c->active_base().load(), 0u);
}

TEST_F(Failover, WhenNoAddressAnswersTheLastFailureIsTheNetworkError) {
  RefusingPort also_closed;
  auto c = client_for({closed.base_url(), also_closed.base_url()});
  LogCapture log;
  auto result = ping(*c);
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().as_network());
  // Both addresses fail, and the result carries the failure of the one tried last, with its full
  // request URL.
  EXPECT_EQ(result.error().as_network()->failure.url, also_closed.base_url() + "/api/v1/ping");
  EXPECT_EQ(api::format_api_error(result.error()).rfind("cannot reach the Quillmarsh server: ", 0), 0u);
  EXPECT_EQ(log.with_message("server unreachable").size(), 2u);
  EXPECT_TRUE(log.with_message("switched Quillmarsh server address").empty());
  // The active index moves only to an address that answered, so after a complete failure it stays
  // where it was.
  EXPECT_EQ(c->active_base().load(), 0u);
}

TEST_F(Failover, ARequestPastTheTimeLimitIsATimeOutThatOnlyGetAndHeadMoveOnFrom) {
  using namespace std::chrono_literals;
  // Far past the limit; the server's shutdown cuts the waits short.
  Answer silent = Answer::with_body(204, "");
  // The stall is far above the client's 300 ms limit and also above the 10 s bound checked below,
  // so a request that waited for the server would fail that check.
  silent.stall = 20s;
  Answer trickling = Answer::with_body(200, "[1, 2, 3]");
  trickling.stall = 20s;
  // This puts the delay inside the answer instead of before it, so the client already has a reply
  // under way when its limit runs out.
  trickling.stall_at = 2;
  server.answer("/api/v1/ping", silent);
  server.answer("/api/v1/list", trickling);
  second.answer("/api/v1/ping", Answer::with_body(204, ""));
  second.answer("/api/v1/list", Answer::with_body(200, "[]"));
  struct Case {
    const char* what;
    Method method;
    const char* path;
    bool moved_on;  // answered by the second address
  };
  // Repeating a GET or HEAD changes nothing on a server, but a POST or DELETE that timed out may
  // already have taken effect, so it is not sent to a second address. A reply that has begun also
  // ends the request, even for GET.
  const Case cases[] = {
      {"GET without an answer", Method::get, "/ping", true},
      {"HEAD without an answer", Method::head, "/ping", true},
      {"POST without an answer", Method::post, "/ping", false},
      {"DELETE without an answer", Method::del, "/ping", false},
      {"GET whose answer trickles", Method::get, "/list", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new client for each case starts at index 0 again. With a shared one, the first case would
    // leave second active and the later cases would never reach the stalling server.
    auto limited = api::ApiClient::create({{server.base_url(), second.base_url()}, direct_http_client(), store,
                                           platform::windows_x86_64(), clock.function(), 300ms});
    // The server second lives through the whole loop and keeps its requests, so each case compares
    // against the count before it.
    const std::size_t answered_before = second.requests().size();
    LogCapture log;

    const auto started = std::chrono::steady_clock::now();
    auto result = api::request_json<json::Value>(*limited, c.method, c.path, std::nullopt, std::nullopt);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_LT(took, 10s) << "ended by the limit, not by the server";
    EXPECT_EQ(second.requests().size(), answered_before + (c.moved_on ? 1 : 0));
    EXPECT_EQ(log.with_message("server unreachable").size(), c.moved_on ? 1u : 0u);
    if (c.moved_on) {
      EXPECT_TRUE(result) << api::format_api_error(result.error());
      continue;
    }
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().as_network());
    EXPECT_TRUE(result.error().as_network()->failure.is_timeout()) << api::format_api_error(result.error());
  }
}

TEST_F(Failover, AFailureOtherThanConnectingEndsTheRequestAtOnce) {
  // A redirect to a scheme the client cannot follow is a failure after the connection was made.
  server.answer("/api/v1/ping", Answer::redirect(302, "ftp://files.example/ping"));
  // This address would have answered, so its empty request list shows that the client did not try
  // it.
  second.answer("/api/v1/ping", Answer::with_body(204, ""));
  auto c = client_for({server.base_url(), second.base_url()});
  LogCapture log;
  auto result = ping(*c);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().as_network());
  EXPECT_TRUE(second.requests().empty());
  EXPECT_TRUE(log.with_message("server unreachable").empty());
}

}  // namespace
}  // namespace qm::test
