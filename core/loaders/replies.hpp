#pragma once
// The loader services' replies: fetched through the host fail-over, an error status refused, and
// JSON bodies decoded the way the HTTP client decodes them, so that every failure is Network.
#include <expected>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json/json.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// The reply of a GET through the host fail-over; an error status is Network.
std::expected<net::Response, CoreError> get_success(const net::HttpClient& client, std::string_view url);

// Network (kind decode) whose cause is the reader's message.
CoreError decode_failure(std::string_view url, const json::Error& error);

template <class T>
std::expected<T, CoreError> decode_reply(std::string_view body, std::string_view url) {
  auto value = json::read<T>(body);
  if (!value) return std::unexpected(decode_failure(url, value.error()));
  return std::move(*value);
}

}  // namespace qm::core
