/*
 * Creates the shared API client and manages the state that requests change: the active server
 * address and the re-authentication token. The address index is atomic, so concurrent requests can
 * read and move it without a lock.
 */
#include "api/client/client.hpp"

#include <algorithm>

#include "api/client/base_urls.hpp"
#include "core/log/log.hpp"

namespace qm::api {

std::shared_ptr<ApiClient> ApiClient::create(Config config) {
  // The constructor is private, which std::make_shared cannot reach, hence the plain new.
  return std::shared_ptr<ApiClient>(new ApiClient(std::move(config)));
}

ApiClient::ApiClient(Config config)
    : base_urls_(normalise_base_urls(config.base_candidates)),
      device_name_("Quillmarsh Launcher (" + config.platform.os + ")"),
      http_(std::move(config.http)),
      token_store_(std::move(config.token_store)),
      now_(config.now ? std::move(config.now) : Now(&Clock::now)),
      request_time_limit_(config.request_time_limit) {}

std::size_t ApiClient::start_index() const {
  // The list is never empty, so the subtraction cannot wrap. With two addresses, a stored index of
  // 5 starts at 1.
  return std::min(active_base_.load(), base_urls_.size() - 1);
}

void set_active_base(ApiClient& client, std::size_t index) {
  // Exchanging in one step lets only one of several threads moving to the same address see the
  // change and log it. The index must lie within base_urls(), as it is used below unchecked.
  const std::size_t previous = client.active_base().exchange(index);
  if (previous == index || !log::enabled(log::Level::warn, log_target)) return;
  log::warn(log_target, "switched Quillmarsh server address", {{"server", client.base_urls()[index]}});
}

void set_reauth_token(ApiClient& client, std::optional<CachedToken> token) {
  client.reauth_token().replace(std::move(token));
}

std::optional<std::string> get_reauth_token(ApiClient& client) {
  return client.reauth_token().valid_token(client.now());
}

}  // namespace qm::api
