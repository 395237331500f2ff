#pragma once
// A client of the fake community API with an in-memory token store and a clock the test moves.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/client.hpp"
#include "api/session/memory_token_store.hpp"
#include "api/session/session.hpp"
#include "core/net/http.hpp"
#include "tests/support/fake_http_server.hpp"

namespace qm::test {

class ManualClock {
 public:
  api::Clock::time_point now() const { return api::Clock::time_point(api::Clock::duration(*ticks_)); }
  void advance(api::Clock::duration by) { *ticks_ += by.count(); }
  api::Now function() const {
    return [ticks = ticks_] { return api::Clock::time_point(api::Clock::duration(ticks->load())); };
  }

 private:
  // Far from the epoch, so that subtracting margins never leaves the clock's range.
  std::shared_ptr<std::atomic<api::Clock::rep>> ticks_ = std::make_shared<std::atomic<api::Clock::rep>>(
      std::chrono::duration_cast<api::Clock::duration>(std::chrono::hours(1000)).count());
};

inline net::HttpClient direct_http_client() {
  return net::HttpClient(net::ClientOptions{"Quillmarsh-Test/1", {net::ProxyMode::off, {}}});
}

// A Session answer as the refresh and sign-in endpoints give it.
inline std::string session_json(std::string_view access, std::string_view refresh, std::uint64_t expires_in = 3600) {
  return fmt::format(
      R"({{"access_token":"{}","expires_in":{},"refresh_token":"{}","me":{{"platform_user_id":)"
      R"("5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","email":"steve@example.org","created_at":"2026-01-01T00:00:00Z"}}}})",
      access, expires_in, refresh);
}

inline api::Session session(std::string access, std::string refresh, std::uint64_t expires_in = 3600) {
  api::Session s;
  s.access_token = std::move(access);
  s.refresh_token = std::move(refresh);
  s.expires_in = expires_in;
  return s;
}

class ApiTest : public testing::Test {
 protected:
  std::shared_ptr<api::ApiClient> client_for(std::vector<std::string> bases) {
    return api::ApiClient::create({std::move(bases), direct_http_client(), store, platform::windows_x86_64(),
                                   clock.function()});
  }
  // A session whose refresh token is stored and whose access token is cached.
  void sign_in(std::string access = "access-1", std::string refresh = "refresh-1", std::uint64_t expires_in = 3600) {
    api::set_session(*client, session(std::move(access), std::move(refresh), expires_in));
  }

  FakeHttpServer server;
  std::shared_ptr<api::MemoryTokenStore> store = std::make_shared<api::MemoryTokenStore>();
  ManualClock clock;
  std::shared_ptr<api::ApiClient> client = client_for({server.base_url()});
};

// The API error's parts, or a failure naming what came instead.
template <class T>
const api::ApiError::Api& api_error(const api::ApiResult<T>& result) {
  static const api::ApiError::Api none{"<no API error>", "", 0};
  if (result || !result.error().as_api()) return none;
  return *result.error().as_api();
}

}  // namespace qm::test
