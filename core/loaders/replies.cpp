#include "core/loaders/replies.hpp"

#include "core/mirrors.hpp"

namespace qm::core {

bool is_error_status(int status) { return status >= 400 && status <= 599; }

CoreError status_failure(int status, std::string_view url) {
  return err::Network{net::status_error(status, std::string(url))};
}

std::expected<net::Response, CoreError> get_success(const net::HttpClient& client, std::string_view url) {
  auto response = get_with_failover(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  if (is_error_status(response->status)) return std::unexpected(status_failure(response->status, url));
  return response;
}

CoreError decode_failure(std::string_view url, const json::Error& error) {
  return err::Network{net::HttpError{net::HttpErrorKind::decode, std::string(url), std::nullopt, error.to_string()}};
}

}  // namespace qm::core
