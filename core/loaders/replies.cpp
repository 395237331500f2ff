/*
 * Turns failed requests, error statuses and unreadable bodies into CoreError: get_success fetches
 * and refuses error statuses, and decode_failure supplies the Network error that decode_reply in
 * the header returns when parsing fails.
 */
#include "core/loaders/replies.hpp"

#include "core/mirrors.hpp"

namespace qm::core {

std::expected<net::Response, CoreError> get_success(const net::HttpClient& client, std::string_view url) {
  auto response = get_with_failover(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  auto document = net::require_success(std::move(*response), url);
  if (!document) return std::unexpected(err::Network{std::move(document).error()});
  return std::move(*document);
}

CoreError decode_failure(std::string_view url, const json::Error& error) {
  return err::Network{net::HttpError{net::HttpErrorKind::decode, std::string(url), std::nullopt, error.to_string()}};
}

}  // namespace qm::core
