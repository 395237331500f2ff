// Failures come back as values whose kind tells them apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "core/net/http.hpp"
#include "tests/net/requests.hpp"
#include "tests/net/server_fixture.hpp"

namespace qm::net {
namespace {

using qm::test::Answer;
using namespace std::chrono_literals;

using FailureTest = qm::test::ServerTest;

// Provokes failures one by one, from requests refused before they are sent to transfers cut in the
// middle, and checks the kind of the error that comes back. The fixture supplies the local server
// and the client; a test scripts an answer for a path, sends or streams a request to it and
// inspects the result. The kinds follow how far the exchange got: request before sending, connect
// or timeout while no answer has arrived, body once reading has begun or the sink has refused.
TEST_F(FailureTest, RequestsThatCannotBeWrittenAreRefusedBeforeSending) {
  using namespace std::string_literals;
  struct Case {
    std::string what;
    Request request;
  };
  std::string url = server.url("/x");
  // The s suffix matters for the entries with a NUL: "nul\0byte"s keeps its 8 characters, while a
  // plain literal turned into a string would end after "nul" and be a valid value.
  const std::vector<Case> cases{
      {"CR LF in a value", qm::test::get(url, {{"X-A", "one\r\nInjected: yes"}})},
      {"LF in a value", qm::test::get(url, {{"X-A", "line\n"}})},
      {"NUL in a value", qm::test::get(url, {{"X-A", "nul\0byte"s}})},
      {"space in a name", qm::test::get(url, {{"Bad Name", "v"}})},
      {"colon in a name", qm::test::get(url, {{"X-A:B", "v"}})},
      {"CR in a name", qm::test::get(url, {{"X-A\r", "v"}})},
      {"empty name", qm::test::get(url, {{"", "v"}})},
      {"method with a space", qm::test::request("GE T", url)},
      {"URL with a space", qm::test::get("http://127.0.0.1:1/a b")},
      {"URL without scheme", qm::test::get("127.0.0.1/x")},
      {"ftp URL", qm::test::get("ftp://127.0.0.1/x")},
      {"NUL in the URL", qm::test::get(url + "\0/evil"s)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto response = client.send(c.request);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind, HttpErrorKind::request);
    // The kind alone would not tell the user what is wrong with the request, so a reason has to
    // come with it.
    EXPECT_FALSE(response.error().cause.empty());
  }
  // Checked once after the loop: the header and method cases point at the running server, so one
  // that slipped through would have been recorded.
  EXPECT_THAT(server.requests(), testing::IsEmpty());
}

TEST_F(FailureTest, TabInAHeaderValueIsAllowed) {
  server.answer("/x", Answer::with_body(200, ""));
  auto response = client.send(qm::test::get(server.url("/x"), {{"X-A", "a\tb"}}));
  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  // Tab is let through where CR, LF and NUL are refused, and it arrives unchanged. at(0) throws if
  // the request was not recorded, where [0] would be undefined.
  EXPECT_EQ(server.requests_to("/x").at(0).header("X-A"), "a\tb");
}

TEST_F(FailureTest, RefusedConnectionIsAConnectError) {
  // Kept alive through the request, as the port has to go on refusing until the client has tried
  // it.
  qm::test::RefusingPort refusing;
  std::string url = refusing.base_url() + "/x";

  auto response = client.send(qm::test::get(url));

  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().is_connect());
  EXPECT_FALSE(response.error().is_timeout());
  EXPECT_EQ(response.error().url, url);
  // Only the start is fixed; the reason behind it is libcurl's text and can differ between
  // systems.
  EXPECT_THAT(response.error().to_string(),
              testing::StartsWith("error sending request for url (" + url + "): "));
}

TEST_F(FailureTest, UnresolvableHostIsAConnectError) {
  // The top-level domain .invalid is reserved and never registered, so the lookup fails without
  // relying on some real name staying unused.
  auto response = client.send(qm::test::get("http://no-such-host.invalid/x"));
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().is_connect());
}

TEST_F(FailureTest, StalledAnswerRunsIntoTheRequestTimeout) {
  Answer slow = Answer::with_body(200, "too late");
  slow.stall = 10s;
  server.answer("/slow", slow);

  auto started = std::chrono::steady_clock::now();
  // The last argument is this request's own timeout. With 200 ms against a stall of 10 s the
  // client must give up long before the answer would come.
  auto response = client.send(qm::test::request("GET", server.url("/slow"), {}, std::nullopt, 200ms));

  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().is_timeout());
  EXPECT_FALSE(response.error().is_connect());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);  // generous: the stall is 10 s
}

TEST_F(FailureTest, BodyCutHalfWayIsABodyError) {
  // The two framings reveal the cut in different ways: with a length, fewer bytes arrive than
  // announced; chunked, the closing chunk is missing. Both have to end as the same kind.
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with length");
    Answer cut = Answer::generated(400'000, [](std::uint64_t, std::span<char> out) {
      std::ranges::fill(out, 'x');
    });
    cut.chunked = chunked;
    cut.cut_after = 200'000;
    server.answer("/cut", cut);

    std::uint64_t received = 0;
    auto head = client.stream(qm::test::get(server.url("/cut")),
                              BodySink{{}, [&](std::span<const char> chunk) {
                                         received += chunk.size();
                                         return true;
                                       }});

    ASSERT_FALSE(head.has_value());
    EXPECT_EQ(head.error().kind, HttpErrorKind::body) << head.error().to_string();
    // The sink gets the bytes from before the cut, so a caller may already hold up to 200,000 of
    // them when the error arrives and must not take them for the whole body.
    EXPECT_LE(received, 200'000u);
    EXPECT_GT(received, 0u);
  }
}

TEST_F(FailureTest, SinkThatStopsEndsTheTransferAsABodyError) {
  server.answer("/big", Answer::generated(10'000'000, [](std::uint64_t, std::span<char> out) {
    std::ranges::fill(out, 'y');
  }));

  int chunks = 0;
  // Returns true for the first and second chunk and false for the third. The count staying at 3
  // shows that the sink is not called again after it has refused; the body must span more than two
  // chunks to get there.
  auto stopped_in_body = client.stream(qm::test::get(server.url("/big")),
                                       BodySink{{}, [&](std::span<const char>) { return ++chunks < 3; }});
  bool chunk_after_head_refusal = false;
  // The head callback refuses, so no chunk may follow. The assignment in the chunk callback yields
  // true, so if it were called it would record that and let the transfer go on.
  auto stopped_at_head = client.stream(
      qm::test::get(server.url("/big")),
      BodySink{[](const ResponseHead&) { return false; },
               [&](std::span<const char>) { return chunk_after_head_refusal = true; }});

  ASSERT_FALSE(stopped_in_body.has_value());
  EXPECT_EQ(stopped_in_body.error().kind, HttpErrorKind::body);
  EXPECT_EQ(chunks, 3);
  ASSERT_FALSE(stopped_at_head.has_value());
  EXPECT_EQ(stopped_at_head.error().kind, HttpErrorKind::body);
  EXPECT_FALSE(chunk_after_head_refusal);
}

}  // namespace
}  // namespace qm::net
