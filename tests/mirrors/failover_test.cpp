/*
 * Sends GET requests through a mirror table to loopback servers and checks which host answers in
 * the end. A refused connection or a server error moves on to the next candidate with one warning,
 * while a success or a 4xx ends the loop. The host that ends it is stored as the active index of
 * the table entry, and the next request starts there. Tests that count warnings create the capture
 * before the request, since it sees only what is logged while it lives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mirrors.hpp"
#include "core/net/http.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/log_capture.hpp"

namespace core = qm::core;
using qm::test::Answer;
using qm::test::FakeHttpServer;
using qm::test::LogCapture;

namespace {

constexpr const char* trying = "trying another host";

// A rule sending "<primary>/" to "<mirror>/" as well.
core::MirrorTable rule(const std::string& primary, const std::string& mirror) {
  // The slash closes the host part. Without it a prefix ending in port 80 would also match a URL
  // on port 8080.
  return core::build_mirror_table(primary + "/=" + mirror + "/");
}

TEST(GetWithFailover, ServerErrorMovesOnAndTheAnsweringHostBecomesActive) {
  FakeHttpServer primary;
  FakeHttpServer mirror;
  primary.answer("/v/x.json", Answer::with_body(503, "busy"));
  const auto table = rule(primary.base_url(), mirror.base_url());
  const qm::net::HttpClient client;
  LogCapture capture;

  const auto response = core::get_with_failover(client, table, primary.url("/v/x.json"));
  ASSERT_TRUE(response) << response.error().message();
  // The mirror has no answer for this path and replies 404. That is not a server error, so it is
  // returned as a result and still makes the mirror active.
  EXPECT_EQ(response->status, 404);

  const auto warnings = capture.with_message(trying, qm::log::Level::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "qm_core::mirrors");
  EXPECT_EQ(warnings[0].field("url"), primary.url("/v/x.json"));
  EXPECT_EQ(warnings[0].field("status"), "503 Service Unavailable");
  // A warning carries either the status or the error, depending on whether the host answered.
  EXPECT_EQ(warnings[0].field("error"), std::nullopt);
  EXPECT_EQ(table.entries()[0].active.load(), 1u);
  ASSERT_EQ(mirror.requests_to("/v/x.json").size(), 1u);
  EXPECT_EQ(mirror.requests_to("/v/x.json")[0].method, "GET");

  // The next request starts at the host that answered.
  ASSERT_TRUE(core::get_with_failover(client, table, primary.url("/v/y.json")));
  EXPECT_EQ(primary.requests_to("/v/y.json").size(), 0u);
  EXPECT_EQ(mirror.requests_to("/v/y.json").size(), 1u);
}

TEST(GetWithFailover, UnreachableHostMovesOnWithItsError) {
  qm::test::RefusingPort refused;
  FakeHttpServer mirror;
  mirror.answer("/a.json", Answer::with_body(200, "{}"));
  const auto table = rule(refused.base_url(), mirror.base_url());
  LogCapture capture;

  const auto response = core::get_with_failover(qm::net::HttpClient(), table,
                                                refused.base_url() + "/a.json");
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "{}");
  const auto warnings = capture.with_message(trying);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].field("url"), refused.base_url() + "/a.json");
  const auto error = warnings[0].field("error");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find(refused.base_url()), std::string::npos) << *error;
  EXPECT_EQ(warnings[0].field("status"), std::nullopt);
  EXPECT_EQ(table.entries()[0].active.load(), 1u);
}

// The answer that ends the loop is returned as it is: a server error of the last host, or a 4xx of
// any host, which unlike a whole-file download asks no other host.
TEST(GetWithFailover, TheAnswerThatEndsTheLoopIsReturnedAsItIs) {
  struct Case {
    int primary_status;
    int expected_status;  // the mirror always answers 502
    std::string body;
    std::size_t warnings;
    std::size_t mirror_requests;
    std::size_t active;
  };
  // With 500 the primary fails, one warning is logged and the mirror's 502 comes back, since no
  // host is left; the mirror becomes active, index 1, although it failed too. With 403 or 404 the
  // mirror gets no request and index 0 stays.
  const std::vector<Case> cases{
      {500, 502, "bad gateway", 1, 1, 1},
      {403, 403, "no", 0, 0, 0},
      {404, 404, "no", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.primary_status);
    FakeHttpServer primary;
    FakeHttpServer mirror;
    // Each source has its own body, so a match shows whose answer was returned.
    primary.answer("/x", Answer::with_body(c.primary_status, c.primary_status >= 500 ? "oops" : "no"));
    mirror.answer("/x", Answer::with_body(502, "bad gateway"));
    const auto table = rule(primary.base_url(), mirror.base_url());
    LogCapture capture;

    const auto response = core::get_with_failover(qm::net::HttpClient(), table, primary.url("/x"));
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ(response->status, c.expected_status);
    EXPECT_EQ(response->body, c.body);
    EXPECT_EQ(capture.with_message(trying).size(), c.warnings);
    EXPECT_EQ(mirror.requests().size(), c.mirror_requests);
    EXPECT_EQ(table.entries()[0].active.load(), c.active);
  }
}

TEST(GetWithFailover, RefusedOnlyCandidateIsANetworkErrorWithoutWarning) {
  qm::test::RefusingPort refused;
  LogCapture capture;

  // An empty table leaves the URL itself as the only candidate. With no other host to try, the
  // error is returned and nothing is logged.
  const auto response =
      core::get_with_failover(qm::net::HttpClient(), core::MirrorTable(), refused.base_url() + "/m");
  ASSERT_FALSE(response);
  const auto* network = response.error().get<core::err::Network>();
  ASSERT_NE(network, nullptr) << response.error().message();
  EXPECT_TRUE(network->error.is_connect());
  EXPECT_EQ(network->error.url, refused.base_url() + "/m");
  EXPECT_EQ(response.error().message(), "network error: " + network->error.to_string());
  EXPECT_TRUE(capture.events().empty());
}

TEST(GetWithFailover, UncoveredUrlGoesStraightToItsHost) {
  FakeHttpServer server;
  server.answer("/manifest.json", Answer::with_body(200, "[]"));
  LogCapture capture;

  // This overload takes no table from the caller. The single request and the empty capture show
  // that no other host was tried.
  const auto response = core::get_with_failover(qm::net::HttpClient(), server.url("/manifest.json"));
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->body, "[]");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(capture.events().empty());
}

}  // namespace
