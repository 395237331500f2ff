#pragma once
// Which proxy a transfer uses: fixed by the client's proxy mode, with the system mode's
// environment read once when the client is built.
#include <expected>
#include <string>
#include <string_view>

#include "core/net/http.hpp"

namespace qm::net {

// What libcurl is given for one transfer: CURLOPT_PROXY ("" for none) and CURLOPT_NOPROXY.
struct ProxySetting {
  std::string proxy;
  std::string no_proxy;
};

// The proxy variables of the environment, lower-case spelling first, then upper case.
struct ProxyEnvironment {
  std::string http;
  std::string https;
  std::string all;
  std::string no_proxy;

  static ProxyEnvironment read();
};

class ProxyRoute {
 public:
  explicit ProxyRoute(const ProxyConfig& config);

  // The setting for a transfer to an address with this scheme; fails with a reason that never
  // repeats the proxy address, as that may hold a password.
  std::expected<ProxySetting, std::string> for_scheme(std::string_view scheme) const;

 private:
  ProxyMode mode_;
  std::string manual_;
  ProxyEnvironment environment_;
};

}  // namespace qm::net
