// Redirects: followed up to ten times, methods rewritten as browsers do, and credentials kept
// away from other hosts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/net/http.hpp"
#include "tests/net/requests.hpp"
#include "tests/net/server_fixture.hpp"

namespace qm::net {
namespace {

using qm::test::Answer;

using RedirectTest = qm::test::ServerTest;

TEST_F(RedirectTest, RelativeRedirectIsFollowedToTheFinalAnswer) {
  server.answer("/old", Answer::redirect(301, "/step"));
  server.answer("/step", Answer::redirect(302, "new?x=1"));
  server.answer("/new", Answer::with_body(200, "arrived"));

  auto response = client.send(qm::test::get(server.url("/old")));

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "arrived");
  EXPECT_EQ(response->url, server.url("/new?x=1"));
}

TEST_F(RedirectTest, StreamSeesOnlyTheFinalHeadAndBody) {
  Answer moved = Answer::redirect(302, "/new");
  moved.body = "redirect page";
  server.answer("/old", moved);
  server.answer("/new", Answer::with_body(200, "final"));

  std::vector<int> heads;
  std::string body;
  auto head = client.stream(qm::test::get(server.url("/old")),
                            BodySink{[&](const ResponseHead& h) {
                                       heads.push_back(h.status);
                                       return true;
                                     },
                                     [&](std::span<const char> chunk) {
                                       body.append(chunk.data(), chunk.size());
                                       return true;
                                     }});

  ASSERT_TRUE(head.has_value()) << head.error().to_string();
  EXPECT_THAT(heads, testing::ElementsAre(200));
  EXPECT_EQ(body, "final");
}

TEST_F(RedirectTest, MethodAndBodyFollowTheRedirectStatus) {
  struct Case {
    int status;
    std::string method;
    std::string expected_method;
    bool body_kept;
  };
  const std::vector<Case> cases{
      {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "POST", "GET", false},
      {303, "PUT", "GET", false},  {307, "POST", "POST", true}, {308, "PUT", "PUT", true},
      {302, "PUT", "PUT", true},
  };
  server.answer("/target", Answer::with_body(200, "done"));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.method);
    std::string from = "/from" + std::to_string(c.status) + c.method;
    server.answer(from, Answer::redirect(c.status, "/target"));
    std::size_t before = server.requests_to("/target").size();

    auto response = client.send(
        qm::test::request(c.method, server.url(from), {{"Content-Type", "text/plain"}}, "payload"));

    ASSERT_TRUE(response.has_value()) << response.error().to_string();
    auto seen = server.requests_to("/target");
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().method, c.expected_method);
    EXPECT_EQ(seen.back().body, c.body_kept ? "payload" : "");
    EXPECT_EQ(seen.back().header("Content-Type").has_value(), c.body_kept);
  }
}

TEST_F(RedirectTest, CredentialsStayWithTheirHost) {
  qm::test::FakeHttpServer other;
  HttpClient local;  // gone before `other`, so its pooled connection does not hold that server up
  // 127.0.0.1 -> same host -> "localhost" (another host) -> back to 127.0.0.1.
  server.answer("/start", Answer::redirect(302, server.url("/same")));
  server.answer("/same", Answer::redirect(302, other.url("/away", "localhost")));
  other.answer("/away", Answer::redirect(302, server.url("/back")));
  server.answer("/back", Answer::with_body(200, "home"));

  auto response = local.send(qm::test::get(server.url("/start"), {{"Authorization", "Bearer abc"},
                                                                    {"X-Reauth-Token", "refresh-123"},
                                                                    {"X-Request-Id", "keep-me"}}));

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->body, "home");
  auto same = server.requests_to("/same");
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].header("Authorization"), "Bearer abc");
  EXPECT_EQ(same[0].header("X-Reauth-Token"), "refresh-123");
  for (const auto& request : {other.requests_to("/away").at(0), server.requests_to("/back").at(0)}) {
    SCOPED_TRACE(request.path);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("X-Reauth-Token"), std::nullopt);
    EXPECT_EQ(request.header("X-Request-Id"), "keep-me");
  }
}

TEST_F(RedirectTest, ABodyIsNeverSentOnToAnotherOrigin) {
  qm::test::FakeHttpServer other;
  HttpClient local;  // gone before `other`, so its pooled connection does not hold that server up
  other.answer("/target", Answer::with_body(200, "elsewhere"));
  const std::string here = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string other_port = "http://127.0.0.1:" + std::to_string(other.port());
  const std::string other_host = "http://localhost:" + std::to_string(server.port());
  const std::string other_scheme = "https://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    int status;
    std::string method;
    std::string to;  // origin the redirect points at
  };
  const std::vector<Case> cases{
      {307, "POST", other_port}, {308, "POST", other_port},  {307, "PUT", other_port},
      {308, "DELETE", other_port}, {307, "POST", other_host}, {308, "POST", other_scheme},
      // Rewritten as browsers do, these keep their body too.
      {301, "PUT", other_port},  {302, "PUT", other_host},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.method << " to " << c.to);
    const std::string from = server.url("/secret" + std::to_string(c.status) + c.method);
    server.answer("/secret" + std::to_string(c.status) + c.method, Answer::redirect(c.status, c.to + "/target"));

    auto response = local.send(qm::test::request(c.method, from, {{"Content-Type", "application/json"}},
                                                 R"({"password":"hunter2"})"));

    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind, HttpErrorKind::redirect);
    EXPECT_EQ(response.error().to_string(),
              "error following redirect for url (" + from + "): a " + std::to_string(c.status) +
                  " redirect would send the request's body from " + here + " to " + c.to);
  }
  EXPECT_TRUE(other.requests().empty());
  EXPECT_TRUE(server.requests_to("/target").empty());
}

TEST_F(RedirectTest, RedirectsThatDropTheBodyOrStayAtTheOriginAreFollowed) {
  qm::test::FakeHttpServer other;
  HttpClient local;
  other.answer("/target", Answer::with_body(200, "elsewhere"));
  server.answer("/target", Answer::with_body(200, "here"));
  struct Case {
    int status;
    std::string method;
    bool same_origin;
    std::string body_seen;
  };
  const std::vector<Case> cases{
      {307, "GET", false, ""},  {308, "GET", false, ""},         {302, "POST", false, ""},
      {303, "PUT", false, ""},  {307, "POST", true, "payload"},  {308, "PUT", true, "payload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.method << (c.same_origin ? " here" : " elsewhere"));
    qm::test::FakeHttpServer& target = c.same_origin ? server : other;
    const std::string path = "/go" + std::to_string(c.status) + c.method + (c.same_origin ? "here" : "away");
    server.answer(path, Answer::redirect(c.status, target.url("/target")));
    std::optional<std::string> body;
    if (c.method != "GET") body = "payload";

    auto response = local.send(qm::test::request(c.method, server.url(path), {}, body));

    ASSERT_TRUE(response.has_value()) << response.error().to_string();
    EXPECT_EQ(response->body, c.same_origin ? "here" : "elsewhere");
    EXPECT_EQ(target.requests_to("/target").back().body, c.body_seen);
  }
}

TEST_F(RedirectTest, ElevenRedirectsInARowFail) {
  server.answer("/loop", Answer::redirect(302, "/loop"));

  auto response = client.send(qm::test::get(server.url("/loop")));

  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, HttpErrorKind::redirect);
  EXPECT_EQ(server.requests_to("/loop").size(), 11u);  // the first request and ten redirects
}

TEST_F(RedirectTest, TenRedirectsAreFollowed) {
  for (int i = 0; i < 10; ++i) {
    server.answer("/r" + std::to_string(i), Answer::redirect(302, "/r" + std::to_string(i + 1)));
  }
  server.answer("/r10", Answer::with_body(200, "end"));

  auto response = client.send(qm::test::get(server.url("/r0")));

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->body, "end");
}

TEST_F(RedirectTest, RedirectToAnotherSchemeFails) {
  server.answer("/ftp", Answer::redirect(302, "ftp://127.0.0.1/file"));

  auto response = client.send(qm::test::get(server.url("/ftp")));

  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, HttpErrorKind::redirect);
}

TEST_F(RedirectTest, RedirectWithoutLocationIsTheAnswer) {
  server.answer("/nowhere", Answer::with_body(302, "no location"));

  auto response = client.send(qm::test::get(server.url("/nowhere")));

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->body, "no location");
}

}  // namespace
}  // namespace qm::net
