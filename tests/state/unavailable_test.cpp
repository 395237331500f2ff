// No Secret Service to talk to: built twice, once run with no session bus at all and once on a bus
// that offers nothing (run_without_secret_service.sh). Either way the store warns once and the
// session lives in this process's memory, so the API client keeps working.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/client.hpp"
#include "api/client/request.hpp"
#include "api/session/session.hpp"
#include "core/net/http.hpp"
#include "desktop/state/token_store.hpp"
#include "platform/system.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

// One suite name per way of running, so that the two programs' tests stay apart in ctest.
#ifdef QM_ON_A_BUS_WITHOUT_SERVICES
#define NO_SECRET_SERVICE BusWithoutSecretService
#else
#define NO_SECRET_SERVICE NoSessionBus
#endif

namespace qm::test {
namespace {

class NO_SECRET_SERVICE : public testing::Test {
 protected:
  void SetUp() override {
#ifdef QM_ON_A_BUS_WITHOUT_SERVICES
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "run this program through tests/state/run_without_secret_service.sh (ctest does)";
#else
    // Set before anything in this process opens the session bus, which is then kept for good.
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (scratch / "no-bus").string());
#endif
  }

  // Every captured event, checked for the secrets that must never reach a log line.
  void expect_no_event_mentions(const std::vector<std::string>& secrets) const {
    for (const auto& event : log.events()) {
      for (const auto& secret : secrets) {
        EXPECT_EQ(event.message.find(secret), std::string::npos) << event.message;
        for (const auto& field : event.fields) EXPECT_EQ(field.value.find(secret), std::string::npos) << field.name;
      }
    }
  }

  void expect_one_unavailable_warning() const {
    const auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, log::Level::warn);
    EXPECT_EQ(events[0].target, "quillmarsh_launcher_lib::state");
    EXPECT_EQ(events[0].message, "keyring unavailable");
    EXPECT_FALSE(events[0].field("error").value_or("").empty());
  }

  TempDir scratch;
  ScopedEnv env;
  LogCapture log{*log::Filter::parse("quillmarsh_launcher_lib=trace")};
};

TEST_F(NO_SECRET_SERVICE, TheStoreWarnsOnceAndKeepsTheSessionInMemory) {
  desktop::CredentialTokenStore store;
  EXPECT_EQ(store.load_refresh_token(), std::nullopt);
  store.save_refresh_token("refresh-1");
  EXPECT_EQ(store.load_refresh_token(), "refresh-1");
  store.save_refresh_token("refresh-2");
  EXPECT_EQ(store.load_refresh_token(), "refresh-2");
  store.clear_refresh_token();
  EXPECT_EQ(store.load_refresh_token(), std::nullopt);
  store.clear_refresh_token();

  expect_one_unavailable_warning();
  expect_no_event_mentions({"refresh-1", "refresh-2"});
}

TEST_F(NO_SECRET_SERVICE, ASaveFirstKeepsItsToken) {
  desktop::CredentialTokenStore store;
  store.save_refresh_token("refresh-1");
  EXPECT_EQ(store.load_refresh_token(), "refresh-1");
  expect_one_unavailable_warning();
}

std::string session_json(std::string_view access, std::string_view refresh, int expires_in) {
  return R"({"access_token":")" + std::string(access) + R"(","expires_in":)" + std::to_string(expires_in) +
         R"(,"refresh_token":")" + std::string(refresh) +
         R"(","me":{"platform_user_id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","email":"steve@example.org",)"
         R"("created_at":"2026-01-01T00:00:00Z"}})";
}

TEST_F(NO_SECRET_SERVICE, TheApiClientRefreshesFromTheSessionInMemory) {
  FakeHttpServer server;
  server.answer("/api/v1/auth/refresh", Answer::with_body(200, session_json("access-2", "refresh-2", 3600)));
  server.answer("/api/v1/thing", Answer::with_body(204, ""));
  auto client = api::ApiClient::create({
      .base_candidates = {server.base_url()},
      .http = net::HttpClient(net::ClientOptions{"Quillmarsh-Test/1", {net::ProxyMode::off, {}}}),
      .token_store = std::make_shared<desktop::CredentialTokenStore>(),
      .platform = platform::linux_x86_64(),
  });

  // An access token that has run out at once, so the next call needs the stored refresh token.
  api::Session signed_in;
  signed_in.access_token = "access-1";
  signed_in.refresh_token = "refresh-1";
  signed_in.expires_in = 0;
  api::set_session(*client, signed_in);

  auto call = [&] { return api::request_authed<json::Unit>(*client, api::Method::get, "/thing", std::nullopt); };
  ASSERT_TRUE(call());
  const auto refreshes = server.requests_to("/api/v1/auth/refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].body, R"({"refresh_token":"refresh-1"})");
  const auto calls = server.requests_to("/api/v1/thing");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].header("Authorization"), "Bearer access-2");
  EXPECT_EQ(client->token_store().load_refresh_token(), "refresh-2");

  api::clear_session(*client);
  const auto after_sign_out = call();
  ASSERT_FALSE(after_sign_out);
  EXPECT_TRUE(after_sign_out.error().is_not_signed_in());

  expect_one_unavailable_warning();
  expect_no_event_mentions({"refresh-1", "refresh-2", "access-1", "access-2"});
}

}  // namespace
}  // namespace qm::test
