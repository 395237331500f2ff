// Requests against the fake server: what is sent, what comes back, and how bodies arrive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/net/build.hpp"
#include "core/net/http.hpp"
#include "tests/support/gzip.hpp"
#include "tests/net/requests.hpp"
#include "tests/net/server_fixture.hpp"

namespace qm::net {
namespace {

using qm::test::Answer;
using qm::test::gzip;
using testing::Optional;

class HttpTest : public qm::test::ServerTest {
 protected:
  Request get(std::string_view path) { return qm::test::get(server.url(path)); }
};

TEST_F(HttpTest, SendGivesStatusHeadersBodyAndFinalAddress) {
  Answer answer = Answer::with_body(201, "hello there");
  answer.headers.emplace_back("X-Thing", "yes");
  server.answer("/hello", answer);

  auto response = client.send(get("/hello?a=1&b=two"));

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->status, 201);
  EXPECT_THAT(response->header("x-THING"), Optional(std::string_view("yes")));
  EXPECT_EQ(response->header("X-Missing"), std::nullopt);
  EXPECT_EQ(response->body, "hello there");
  EXPECT_EQ(response->url, server.url("/hello?a=1&b=two"));
  auto seen = server.requests_to("/hello");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].query, "a=1&b=two");
}

TEST_F(HttpTest, ErrorStatusesAreResponsesNotErrors) {
  server.answer("/busy", Answer::with_body(503, "later"));
  auto busy = client.send(get("/busy"));
  auto missing = client.send(get("/nothing-here"));
  ASSERT_TRUE(busy.has_value());
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->body, "later");
  EXPECT_EQ(missing->status, 404);
}

TEST_F(HttpTest, DefaultHeadersAreSentAndRequestHeadersWin) {
  server.answer("/h", Answer::with_body(200, ""));
  ASSERT_TRUE(client.send(get("/h")).has_value());
  Request own_accept = get("/h");
  own_accept.headers = {{"Accept", "application/json"}};
  ASSERT_TRUE(client.send(own_accept).has_value());

  auto seen = server.requests_to("/h");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("User-Agent"), "Quillmarsh-Test/1");
  EXPECT_EQ(seen[0].header("Accept"), "*/*");
  EXPECT_THAT(seen[0].header("Accept-Encoding"), Optional(testing::HasSubstr("gzip")));
  EXPECT_EQ(seen[1].header("Accept"), "application/json");
}

TEST_F(HttpTest, ClientWithoutUserAgentSendsNone) {
  server.answer("/h", Answer::with_body(200, ""));
  ASSERT_TRUE(HttpClient().send(get("/h")).has_value());
  EXPECT_EQ(server.requests_to("/h").at(0).header("User-Agent"), std::nullopt);
}

TEST_F(HttpTest, BuiltClientSendsTheLauncherUserAgent) {
  server.answer("/h", Answer::with_body(200, ""));
  HttpClient built = build_http_client(ProxyConfig{}, "Quillmarsh-Launcher/0.1.0");
  ASSERT_TRUE(built.send(get("/h")).has_value());
  EXPECT_EQ(server.requests_to("/h").at(0).header("User-Agent"), "Quillmarsh-Launcher/0.1.0");
}

TEST_F(HttpTest, BodyIsSentAsGivenWithoutAddedContentType) {
  server.answer("/post", Answer::with_body(200, "ok"));
  std::string payload(2 << 20, 'p');  // large enough that libcurl would ask "Expect: 100-continue"
  Request plain = qm::test::request("POST", server.url("/post"), {}, payload);
  Request typed = qm::test::request("PUT", server.url("/post"), {{"Content-Type", "application/json"}}, "{}");
  ASSERT_TRUE(client.send(plain).has_value());
  ASSERT_TRUE(client.send(typed).has_value());

  auto seen = server.requests_to("/post");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, payload);
  EXPECT_EQ(seen[0].header("Content-Type"), std::nullopt);
  EXPECT_EQ(seen[0].header("Expect"), std::nullopt);
  EXPECT_EQ(seen[1].method, "PUT");
  EXPECT_EQ(seen[1].body, "{}");
  EXPECT_EQ(seen[1].header("Content-Type"), "application/json");
}

TEST_F(HttpTest, RequestsWithoutABodyCarryNoBodyType) {
  server.answer("/empty", Answer::with_body(200, "ok"));
  for (const std::string method : {"POST", "DELETE", "GET"}) {
    SCOPED_TRACE(method);
    ASSERT_TRUE(client.send(qm::test::request(method, server.url("/empty"))).has_value());
    const auto seen = server.requests_to("/empty").back();
    EXPECT_EQ(seen.method, method);
    EXPECT_EQ(seen.body, "");
    EXPECT_EQ(seen.header("Content-Type"), std::nullopt);
    EXPECT_EQ(seen.header("Expect"), std::nullopt);
  }
  EXPECT_EQ(server.requests_to("/empty").front().header("Content-Length"), "0") << "a POST still says it is empty";
}

TEST_F(HttpTest, HeadRequestGetsTheHeadOnly) {
  server.answer("/file", Answer::with_body(200, "0123456789"));
  auto response = client.send(qm::test::request("HEAD", server.url("/file")));
  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->header("Content-Length"), "10");
  EXPECT_EQ(response->body, "");
  EXPECT_EQ(server.requests_to("/file").at(0).method, "HEAD");
}

// Byte i of the generated body; varies across pieces so a lost or repeated piece shows.
char pattern(std::uint64_t i) { return static_cast<char>((i * 31 + i / 65536) & 0xff); }

TEST_F(HttpTest, StreamDeliversChunksInOrderWhileTheServerIsStillWriting) {
  constexpr std::uint64_t size = 64ull << 20;
  std::atomic<std::uint64_t> produced{0};
  server.answer("/big", Answer::generated(size, [&](std::uint64_t offset, std::span<char> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = pattern(offset + i);
    produced = offset + out.size();
  }));

  bool head_first = false;
  std::uint64_t received = 0;
  std::uint64_t wrong_bytes = 0;
  std::uint64_t produced_at_first_mib = 0;
  BodySink sink{[&](const ResponseHead& head) {
                  head_first = received == 0 && head.status == 200;
                  return true;
                },
                [&](std::span<const char> chunk) {
                  for (char c : chunk) wrong_bytes += c != pattern(received++);
                  if (produced_at_first_mib == 0 && received >= (1u << 20)) produced_at_first_mib = produced;
                  return true;
                }};
  auto head = client.stream(get("/big"), sink);

  ASSERT_TRUE(head.has_value()) << head.error().to_string();
  EXPECT_TRUE(head_first);
  EXPECT_EQ(head->header("Content-Length"), std::to_string(size));
  EXPECT_EQ(received, size);
  EXPECT_EQ(wrong_bytes, 0u);
  // Had the client gathered the body first, the server would have written all of it by then.
  EXPECT_LT(produced_at_first_mib, size / 2);
}

TEST_F(HttpTest, ChunkedBodyIsGatheredWhole) {
  constexpr std::uint64_t size = 300'000;
  Answer answer = Answer::generated(size, [](std::uint64_t offset, std::span<char> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = pattern(offset + i);
  });
  answer.chunked = true;
  server.answer("/chunked", answer);

  auto response = client.send(get("/chunked"));

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->header("Transfer-Encoding"), "chunked");
  ASSERT_EQ(response->body.size(), size);
  for (std::uint64_t i = 0; i < size; ++i) ASSERT_EQ(response->body[i], pattern(i)) << i;
}

TEST_F(HttpTest, GzipBodyIsDecoded) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  Answer answer = Answer::with_body(200, gzip(text));
  answer.headers.emplace_back("Content-Encoding", "gzip");
  server.answer("/packed", answer);

  auto response = client.send(get("/packed"));

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->body, text);
}

TEST_F(HttpTest, BrokenGzipIsADecodeError) {
  Answer answer = Answer::with_body(200, "this is not gzip at all");
  answer.headers.emplace_back("Content-Encoding", "gzip");
  server.answer("/packed", answer);

  auto response = client.send(get("/packed"));

  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, HttpErrorKind::decode);
}

TEST_F(HttpTest, ConnectionsArePooledAndSharedByCopies) {
  server.answer("/a", Answer::with_body(200, "a"));
  HttpClient copy = client;
  ASSERT_TRUE(client.send(get("/a")).has_value());
  ASSERT_TRUE(client.send(get("/a")).has_value());
  ASSERT_TRUE(copy.send(get("/a")).has_value());

  auto seen = server.requests_to("/a");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].remote_port, seen[0].remote_port);
  EXPECT_EQ(seen[2].remote_port, seen[0].remote_port);
}

TEST_F(HttpTest, OneClientServesManyThreadsAtOnce) {
  server.answer_with("/echo", [](const qm::test::RecordedRequest& r) {
    return Answer::with_body(200, r.query);
  });
  constexpr int threads = 8;
  constexpr int per_thread = 25;
  std::atomic<int> right{0};
  std::vector<std::jthread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i) {
        std::string id = std::to_string(t) + "-" + std::to_string(i);
        auto response = client.send(get("/echo?" + id));
        if (response && response->body == id) ++right;
      }
    });
  }
  workers.clear();
  EXPECT_EQ(right.load(), threads * per_thread);
}

}  // namespace
}  // namespace qm::net
