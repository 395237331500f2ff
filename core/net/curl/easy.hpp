#pragma once
// One libcurl easy handle set up for one request with the client's options.
#include <expected>
#include <memory>

#include "core/net/curl/connection_cache.hpp"
#include "core/net/http.hpp"
#include "core/net/proxy.hpp"

namespace qm::net {

struct EasySetup {
  const ClientOptions& options;
  const ProxyRoute& proxy;
  std::shared_ptr<ConnectionCache> cache;
};

enum class Redirects { followed_by_curl, left_to_caller };

// Checks the request (method, URL, header names and values, proxy) before anything is sent.
std::expected<HttpClient::Easy, HttpError> make_easy(const Request& request, const EasySetup& setup,
                                                     Redirects redirects);

}  // namespace qm::net
