// A server that stops answering ends the request as a network failure; nothing hangs for ever.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/net/http.hpp"
#include "tests/net/requests.hpp"
#include "tests/net/without_proxy.hpp"
#include "tests/support/fake_http_server.hpp"

namespace qm::net {
namespace {

using qm::test::Answer;
using namespace std::chrono_literals;

// The half-way case stalls after 100,000 of these bytes, and the test expects exactly that count
// at the sink.
constexpr std::uint64_t body_size = 200'000;

// Every stall of the server outlasts the client's bounds many times over, so a request that
// does not give up in time gets the whole body and fails the test.
Answer stalling(std::optional<std::uint64_t> stall_at) {
  // The fill ignores the offset it is given, so the body is the same however the server cuts it
  // into pieces.
  Answer a = Answer::generated(body_size, [](std::uint64_t, std::span<char> out) {
    std::ranges::fill(out, 's');
  });
  // The 30 s stall is far longer than the client's bounds of 200 ms and 1 s put together.
  a.stall = 30s;
  a.stall_at = stall_at;
  return a;
}

// Members are built in the order written and destroyed in reverse, so the client goes before the
// server it talks to, and the environment stays in place until both are gone.
class StallTest : public testing::Test {
 protected:
  static ClientOptions short_bounds() {
    ClientOptions options;
    options.user_agent = "Quillmarsh-Test/1";
    options.stall = StallBounds{200ms, 1s};
    return options;
  }

  qm::test::WithoutProxyVariables env;  // before the client, which reads the environment when built
  qm::test::FakeHttpServer server;
  HttpClient client{short_bounds()};
};

// A client built without options must still carry both bounds. A request has no total timeout of
// its own, so a long transfer that keeps moving is not cut off by default.
TEST_F(StallTest, DefaultsBoundConnectingAndSilenceButNotTheWholeRequest) {
  HttpClient plain;
  EXPECT_EQ(plain.options().stall.connect, 30s);
  EXPECT_EQ(plain.options().stall.silence, 60s);
  EXPECT_EQ(Request{}.timeout, std::nullopt);
}

// The stall point moves through the answer: no value stalls before the head, 0 after the head and
// 100,000 in the middle of the body. Each must end as a timeout that names the requested address.
TEST_F(StallTest, SilentServerEndsTheTransferAsATimeout) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> stall_at;
  };
  const Case cases[] = {
      {"before its head", std::nullopt},
      {"right after its head", 0},
      {"half-way through its body", body_size / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string url = server.url("/stalls");
    server.answer("/stalls", stalling(c.stall_at));
    // Declared inside the loop so that a case does not inherit what the one before it saw.
    bool head_seen = false;
    std::uint64_t received = 0;

    // The assignment in the head callback yields true, so it records the head and lets the
    // transfer go on in one expression.
    auto head = client.stream(qm::test::get(url),
                              BodySink{[&](const ResponseHead&) { return head_seen = true; },
                                       [&](std::span<const char> chunk) {
                                         received += chunk.size();
                                         return true;
                                       }});

    ASSERT_FALSE(head.has_value());
    EXPECT_TRUE(head.error().is_timeout()) << head.error().to_string();
    EXPECT_EQ(head.error().url, url);
    EXPECT_THAT(head.error().to_string(), testing::StartsWith("error sending request for url (" + url + "): "));
    // What came before the stall must have reached the sink although the request fails. The three
    // cases expect no head and 0 bytes, a head and 0 bytes, then a head and 100,000 bytes.
    EXPECT_EQ(head_seen, c.stall_at.has_value());
    EXPECT_EQ(received, c.stall_at.value_or(0));
  }
}

// The handle is run by libcurl directly, without send or stream, so the bounds must already be set
// on it when prepare returns.
TEST_F(StallTest, PreparedHandleCarriesTheSameBounds) {
  server.answer("/stalls", stalling(0));
  auto easy = client.prepare(qm::test::get(server.url("/stalls")));
  ASSERT_TRUE(easy.has_value()) << easy.error().to_string();
  // The unary plus turns the lambda into a plain function pointer, which the variadic
  // curl_easy_setopt needs. Returning size * count reports the data as consumed; a smaller number
  // would end the transfer as a write error instead of a timeout.
  auto ignore = +[](char*, std::size_t size, std::size_t count, void*) { return size * count; };
  curl_easy_setopt(easy->get(), CURLOPT_WRITEFUNCTION, ignore);

  CURLcode rc = curl_easy_perform(easy->get());

  EXPECT_EQ(rc, CURLE_OPERATION_TIMEDOUT);
  EXPECT_TRUE(HttpClient::error_from_curl(rc, server.url("/stalls"), "").is_timeout());
}

// Running out of time while connecting is expected as a connect error, whereas silence after the
// connection stands is a timeout in the tests above.
TEST_F(StallTest, ConnectionAttemptThatNeverCompletesIsAConnectError) {
  qm::test::UnansweredPort unanswered;
  const std::string url = unanswered.base_url() + "/x";

  auto started = std::chrono::steady_clock::now();
  auto response = client.send(qm::test::get(url));

  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().is_connect()) << response.error().to_string();
  EXPECT_EQ(response.error().url, url);
  // Generous: without the client's bound libcurl would wait 300 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
}

}  // namespace
}  // namespace qm::net
