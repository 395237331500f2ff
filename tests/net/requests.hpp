#pragma once
// Requests for tests, spelled out in one call (g++ 12 warns on designated initializers that
// leave members out).
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/net/http.hpp"

namespace qm::test {

inline net::Request request(std::string method, std::string url, std::vector<net::Header> headers = {},
                            std::optional<std::string> body = std::nullopt,
                            std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
  net::Request r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.headers = std::move(headers);
  r.body = std::move(body);
  r.timeout = timeout;
  return r;
}

inline net::Request get(std::string url, std::vector<net::Header> headers = {}) {
  return request("GET", std::move(url), std::move(headers));
}

}  // namespace qm::test
