#pragma once
// Whether the community API can be reached: its health endpoint, probed across the base addresses.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "core/json/json.hpp"

namespace qm::api {

enum class HealthState : std::uint8_t { online, degraded, offline };
constexpr auto describe(json::Tag<HealthState>) {
  return json::enumeration<HealthState>(
      {{"online", HealthState::online}, {"degraded", HealthState::degraded}, {"offline", HealthState::offline}});
}

// The reply of `server_status`.
struct ApiHealth {
  HealthState state = HealthState::offline;
  std::string url;                        // the base address probed last
  std::optional<std::uint64_t> latency_ms;  // none when offline
  std::optional<std::string> error;         // none when online
};
constexpr auto describe(json::Tag<ApiHealth>) {
  return json::record<ApiHealth>("ApiHealth", json::required("state", &ApiHealth::state),
                                 json::required("url", &ApiHealth::url),
                                 json::optional("latencyMs", &ApiHealth::latency_ms),
                                 json::optional("error", &ApiHealth::error));
}

inline constexpr std::chrono::seconds health_timeout{5};
inline constexpr std::string_view degraded_sentence = "the server answers, but its database does not";

// GET {base}/health without a token, 5 s per address, starting at the active one and moving on
// after any failure without a warning. The address that answers becomes the active one. True when
// the answer's status lies in 200 to 299; Network with the last failure when none answered.
ApiResult<bool> check_health(ApiClient& client);

// The probe as the UI's status indicator shows it; never fails.
ApiHealth server_status(ApiClient& client);

}  // namespace qm::api
