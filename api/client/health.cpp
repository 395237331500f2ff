/*
 * Requests the health path of one base address after another and turns the outcome into a yes/no
 * answer or a three-state report. check_health walks the addresses through probe and makes the
 * first one that answers the active one. server_status times that walk and reads the active
 * address afterwards, so the reported URL reflects a switch made during it.
 */
#include "api/client/health.hpp"

namespace qm::api {

namespace {

// The body is never read: the transfer is stopped once the head has arrived.
std::expected<int, net::HttpError> probe(const net::HttpClient& http, const std::string& base) {
  net::Request request;
  request.url = base + "/health";
  request.timeout = health_timeout;
  std::optional<int> status;
  net::BodySink sink{[&](const net::ResponseHead& head) {
                       status = head.status;
                       return false;
                     },
                     {}};
  auto done = http.stream(request, sink);
  // The sink stops the transfer on purpose, which may surface as a failure in done, so a captured
  // status is tested first.
  if (status) return *status;
  if (done) return done->status;
  return std::unexpected(std::move(done.error()));
}

std::uint64_t elapsed_ms(Clock::time_point from, Clock::time_point to) {
  // A negative difference would turn into a huge number when cast to unsigned.
  if (to < from) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

ApiResult<bool> check_health(ApiClient& client) {
  const auto& bases = client.base_urls();
  const std::size_t start = client.start_index();
  std::optional<net::HttpError> last_failure;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    // With three addresses and start 2 the order is 2, 0, 1.
    const std::size_t index = (start + i) % bases.size();
    auto status = probe(client.http(), bases[index]);
    if (status) {
      set_active_base(client, index);
      // An answer such as 503 also ends the walk: it yields false, not an error.
      return *status >= 200 && *status <= 299;
    }
    last_failure = std::move(status.error());
  }
  return std::unexpected(ApiError::network(std::move(*last_failure)));
}

ApiHealth server_status(ApiClient& client) {
  const Clock::time_point started = client.now();
  auto healthy = check_health(client);
  const Clock::time_point ended = client.now();
  ApiHealth health;
  health.url = client.base_urls()[client.start_index()];
  if (!healthy) {
    health.state = HealthState::offline;
    health.error = format_api_error(healthy.error());
    return health;
  }
  // The time spent on addresses that failed before the answering one is included.
  health.latency_ms = elapsed_ms(started, ended);
  health.state = *healthy ? HealthState::online : HealthState::degraded;
  if (!*healthy) health.error = std::string(degraded_sentence);
  return health;
}

}  // namespace qm::api
