#pragma once
// The community API client: one per process, shared by every command that talks to the
// community's servers. It holds the base addresses with the one that answered last, this device's
// name, the shared HTTP client, the refresh-token store and the in-memory token caches.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/session/cached_token.hpp"
#include "api/session/token_store.hpp"
#include "core/net/http.hpp"
#include "platform/system.hpp"

namespace qm::api {

// The monotonic clock the token caches are judged by; tests put their own in its place.
using Now = std::function<Clock::time_point()>;

// A server that trickles its answer passes the stall bounds; this ends any API request in all.
inline constexpr std::chrono::milliseconds default_request_time_limit = std::chrono::minutes(5);

class ApiClient {
 public:
  struct Config {
    std::vector<std::string> base_candidates;  // in fail-over order, not yet normalised
    net::HttpClient http;
    std::shared_ptr<TokenStore> token_store;  // never null
    platform::Platform platform;
    Now now = &Clock::now;
    std::chrono::milliseconds request_time_limit = default_request_time_limit;
  };

  // Cannot fail, reads nothing from the token store and sends nothing.
  static std::shared_ptr<ApiClient> create(Config config);

  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  // Never empty; each without a trailing "/".
  const std::vector<std::string>& base_urls() const { return base_urls_; }
  // "Quillmarsh Launcher (windows)": sent as `device_name` when signing in.
  const std::string& device_name() const { return device_name_; }
  const net::HttpClient& http() const { return http_; }
  TokenStore& token_store() const { return *token_store_; }
  Clock::time_point now() const { return now_(); }
  // How long one request to one base address may take, redirects and body included.
  std::chrono::milliseconds request_time_limit() const { return request_time_limit_; }

  // Index of the base address that answered last; a request starts at the smaller of this and
  // the last index. Written only by set_active_base.
  std::atomic<std::size_t>& active_base() { return active_base_; }
  std::size_t start_index() const;

  TokenSlot& access_token() { return access_token_; }
  TokenSlot& reauth_token() { return reauth_token_; }
  // Held for a whole session refresh, so that one runs at a time; taken before access_token.
  std::mutex& refresh_lock() { return refresh_lock_; }

 private:
  explicit ApiClient(Config config);

  std::vector<std::string> base_urls_;
  std::string device_name_;
  net::HttpClient http_;
  std::shared_ptr<TokenStore> token_store_;
  Now now_;
  std::chrono::milliseconds request_time_limit_;
  std::atomic<std::size_t> active_base_{0};
  TokenSlot access_token_;
  std::mutex refresh_lock_;
  TokenSlot reauth_token_;
};

// Makes the base address at `index` the active one; a change logs WARN "switched Quillmarsh
// server address" (target qm_api_client) naming it.
void set_active_base(ApiClient& client, std::size_t index);

// The re-authentication token, sent as "X-Reauth-Token" with signed-in requests while valid.
void set_reauth_token(ApiClient& client, std::optional<CachedToken> token);
std::optional<std::string> get_reauth_token(ApiClient& client);

inline constexpr std::string_view log_target = "qm_api_client";

}  // namespace qm::api
