#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(response->status, 404);

  const auto warnings = capture.with_message(trying, qm::log::Level::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "qm_core::mirrors");
  EXPECT_EQ(warnings[0].field("url"), primary.url("/v/x.json"));
  EXPECT_EQ(warnings[0].field("status"), "503 Service Unavailable");
  EXPECT_EQ(warnings[0].field("error"), std::nullopt);
  EXPECT_EQ(table.entries()[0].active.load(), 1u);
  ASSERT_EQ(mirror.requests_to("/v/x.json").size(), 1u);
  EXPECT_EQ(mirror.requests_to("/v/x.json")[0].method, "GET");

  // The next request starts at the host that answered.
  ASSERT_TRUE(core::get_with_failover(client, table, primary.url("/v/y.json")));
  EXPECT_EQ(primary.requests_to("/v/y.json").size(), 0u);
  EXPECT_EQ(mirror.requests_to("/v/y.json").size(), 1u);
}

// Unlike a whole-file download, a 4xx is the answer the caller reads.
TEST(GetWithFailover, ClientErrorIsTheAnswerAndNoOtherHostIsAsked) {
  FakeHttpServer primary;
  FakeHttpServer mirror;
  primary.answer("/v/x.json", Answer::with_body(403, "no"));
  mirror.answer("/v/x.json", Answer::with_body(200, "{}"));
  const auto table = rule(primary.base_url(), mirror.base_url());
  LogCapture capture;

  const auto response = core::get_with_failover(qm::net::HttpClient(), table, primary.url("/v/x.json"));
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->status, 403);
  EXPECT_TRUE(mirror.requests().empty());
  EXPECT_TRUE(capture.with_message(trying).empty());
  EXPECT_EQ(table.entries()[0].active.load(), 0u);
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

TEST(GetWithFailover, ServerErrorOfTheLastHostIsReturnedAsAResponse) {
  FakeHttpServer primary;
  FakeHttpServer mirror;
  primary.answer("/x", Answer::with_body(500, "oops"));
  mirror.answer("/x", Answer::with_body(502, "bad gateway"));
  const auto table = rule(primary.base_url(), mirror.base_url());
  LogCapture capture;

  const auto response = core::get_with_failover(qm::net::HttpClient(), table, primary.url("/x"));
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->status, 502);
  EXPECT_EQ(response->body, "bad gateway");
  EXPECT_EQ(capture.with_message(trying).size(), 1u);
  EXPECT_EQ(table.entries()[0].active.load(), 1u);
}

TEST(GetWithFailover, RefusedOnlyCandidateIsANetworkErrorWithoutWarning) {
  qm::test::RefusingPort refused;
  LogCapture capture;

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

  const auto response = core::get_with_failover(qm::net::HttpClient(), server.url("/manifest.json"));
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->body, "[]");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(capture.events().empty());
}

}  // namespace
