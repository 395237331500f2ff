// The health probe behind the UI's server-status indicator.
#include <gtest/gtest.h>

#include "api/client/health.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The tests run api::server_status against fake servers at "/health", outside the "/api/v1"
// prefix, and compare state, url, latency and error. Addresses are tried from the active one until
// one replies, and the kind of reply decides between online and degraded.
class Health : public ApiTest {
 protected:
  // The latency is measured on the real clock.
  std::shared_ptr<api::ApiClient> real_clock_client(std::vector<std::string> bases) {
    return api::ApiClient::create({std::move(bases), direct_http_client(), store, platform::windows_x86_64()});
  }
};

TEST_F(Health, AnAddressAnsweringSuccessIsOnline) {
  Answer slow = Answer::with_body(200, "ok");
  // The delay gives the measured latency a known lower bound, which is checked as 120 below.
  slow.stall = 120ms;
  server.answer("/health", slow);
  auto c = real_clock_client({server.base_url()});
  // With a session set, the missing Authorization header below shows that the probe leaves the
  // token out, not that there was none to send.
  api::set_session(*c, session("access", "refresh"));

  auto health = api::server_status(*c);
  EXPECT_EQ(health.state, api::HealthState::online);
  EXPECT_EQ(health.url, server.base_url());
  ASSERT_TRUE(health.latency_ms);
  EXPECT_GE(*health.latency_ms, 120u);
  EXPECT_EQ(health.error, std::nullopt);
  auto probes = server.requests_to("/health");
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].method, "GET");
  EXPECT_EQ(probes[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(probes[0].header("X-Reauth-Token"), std::nullopt);

  auto text = json::to_json(health);
  // The latency differs from run to run, so the JSON is checked as a fixed start and a fixed end
  // around that number.
  EXPECT_EQ(text.rfind(R"({"state":"online","url":")" + server.base_url() + R"(","latencyMs":)", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with(R"(,"error":null})")) << text;
}

TEST_F(Health, AnErrorStatusIsDegradedAndEndsTheProbe) {
  FakeHttpServer second;
  // An error status is still a reply: the latency is filled in, the state is degraded, and the
  // second address is not asked.
  server.answer("/health", Answer::with_body(503, ""));
  auto c = real_clock_client({server.base_url(), second.base_url()});
  auto health = api::server_status(*c);
  EXPECT_EQ(health.state, api::HealthState::degraded);
  EXPECT_EQ(health.error, "the server answers, but its database does not");
  EXPECT_TRUE(health.latency_ms);
  EXPECT_TRUE(second.requests().empty());
}

TEST_F(Health, ARefusedActiveAddressMovesTheClientToTheOneThatAnswers) {
  RefusingPort closed;
  server.answer("/health", Answer::with_body(200, ""));
  auto c = real_clock_client({closed.base_url(), server.base_url()});
  LogCapture log;
  auto health = api::server_status(*c);
  EXPECT_EQ(health.state, api::HealthState::online);
  EXPECT_EQ(health.url, server.base_url());
  EXPECT_EQ(c->active_base().load(), 1u);
  EXPECT_EQ(log.with_message("switched Quillmarsh server address").size(), 1u);
  // Unlike an ordinary request, the probe does not log the refused address. The one warning it
  // causes is about the switch.
  EXPECT_TRUE(log.with_message("server unreachable").empty());
}

TEST_F(Health, WithNoAddressAnsweringItIsOfflineAtTheStartingAddress) {
  RefusingPort first;
  RefusingPort second;
  auto c = real_clock_client({first.base_url(), second.base_url()});
  auto health = api::server_status(*c);
  EXPECT_EQ(health.state, api::HealthState::offline);
  // Two addresses are involved when nothing answers: url names the one the probe started at, while
  // the error text below describes the one tried last.
  EXPECT_EQ(health.url, first.base_url());
  EXPECT_EQ(health.latency_ms, std::nullopt);
  ASSERT_TRUE(health.error);
  EXPECT_EQ(health.error->rfind("cannot reach the Quillmarsh server: ", 0), 0u);
  EXPECT_NE(health.error->find(second.base_url()), std::string::npos);  // the last failure
}

TEST_F(Health, ASilentAddressIsGivenFiveSecondsAndThenCountsAsFailed) {
  Answer silent = Answer::with_body(200, "");
  // This is well past the 15 s bound below, so the test can pass only if the client itself gives
  // up on the address.
  silent.stall = 30s;
  server.answer("/health", silent);
  FakeHttpServer answering;
  answering.answer("/health", Answer::with_body(200, ""));
  auto c = real_clock_client({server.base_url(), answering.base_url()});

  const auto started = std::chrono::steady_clock::now();
  auto health = api::server_status(*c);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(health.state, api::HealthState::online);
  EXPECT_EQ(health.url, answering.base_url());
  ASSERT_TRUE(health.latency_ms);
  // The bound is 100 ms under the five-second limit to allow for timer inaccuracy. Latency runs
  // from the start of the whole probe, not from the start of the attempt that succeeded.
  EXPECT_GE(*health.latency_ms, 4900u);  // the silent address's time counts
  EXPECT_GE(took, 4900ms);
  EXPECT_LT(took, 15s);
}

TEST_F(Health, AnOnlySilentAddressIsOffline) {
  Answer silent = Answer::with_body(200, "");
  silent.stall = 30s;
  server.answer("/health", silent);
  auto c = real_clock_client({server.base_url()});
  const auto started = std::chrono::steady_clock::now();
  auto health = api::server_status(*c);
  // Here the limit ends the probe with no other address to go to, so it finishes well before the
  // 30 s stall and reports no latency.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  EXPECT_EQ(health.state, api::HealthState::offline);
  EXPECT_EQ(health.latency_ms, std::nullopt);
  // The key stays in the JSON with a null value when there is no latency.
  EXPECT_EQ(json::to_json(health).find(R"("latencyMs":null)") != std::string::npos, true);
}

}  // namespace
}  // namespace qm::test
