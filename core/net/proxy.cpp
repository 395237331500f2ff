/*
 * Turns a client's proxy mode into the two strings libcurl needs for one transfer. ProxyRoute
 * copies the environment at construction, in system mode alone; for_scheme later picks the address
 * and has normalise_proxy check it through parse_url. A bad address therefore shows up when a
 * setting is asked for, not when the route is built.
 */
#include "core/net/proxy.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/net/url.hpp"

namespace qm::net {

namespace {

constexpr std::array<std::string_view, 4> manual_schemes{"http", "https", "socks5", "socks5h"};
// The environment may also name the SOCKS4 proxies libcurl knows.
constexpr std::array<std::string_view, 6> system_schemes{"http",   "https",  "socks4",
                                                         "socks4a", "socks5", "socks5h"};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return out;
}

std::string env_value(const char* name) {
  // getenv returns null for an unset variable, and a std::string must not be built from null.
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The lower-case variable wins; an empty value counts as unset.
std::string env_either(const char* lower_name, const char* upper_name) {
  std::string value = env_value(lower_name);
  return value.empty() ? env_value(upper_name) : value;
}

// The address with its scheme in lower case (libcurl matches proxy schemes case-sensitively),
// or the reason it cannot serve as a proxy.
template <std::size_t N>
std::expected<std::string, std::string> normalise_proxy(
    std::string_view url, const std::array<std::string_view, N>& schemes) {
  auto separator = url.find("://");
  std::string scheme = lower_ascii(url.substr(0, separator == std::string_view::npos ? 0 : separator));
  if (separator == std::string_view::npos || std::ranges::find(schemes, scheme) == schemes.end()) {
    return std::unexpected("the proxy address has no supported scheme");
  }
  auto parts = parse_url(url);
  if (!parts) return std::unexpected(parts.error());
  if (parts->host.empty()) return std::unexpected("proxy address has no host");
  // Everything from "://" on is kept byte for byte, since a user name or password is
  // case-sensitive.
  return scheme + std::string(url.substr(separator));
}

}  // namespace

std::expected<void, std::string> check_proxy_address(std::string_view url) {
  auto normal = normalise_proxy(url, manual_schemes);
  if (!normal) return std::unexpected(normal.error());
  return {};
}

ProxyEnvironment ProxyEnvironment::read() {
  return {env_either("http_proxy", "HTTP_PROXY"), env_either("https_proxy", "HTTPS_PROXY"),
          env_either("all_proxy", "ALL_PROXY"), env_either("no_proxy", "NO_PROXY")};
}

ProxyRoute::ProxyRoute(const ProxyConfig& config) : mode_(config.mode), manual_(config.url) {
  if (mode_ == ProxyMode::system) environment_ = ProxyEnvironment::read();
}

std::expected<ProxySetting, std::string> ProxyRoute::for_scheme(std::string_view scheme) const {
  switch (mode_) {
    case ProxyMode::off:
      // An empty proxy string stops libcurl from looking at the proxy variables itself, and "*"
      // exempts every host.
      return ProxySetting{"", "*"};
    case ProxyMode::manual: {
      auto proxy = normalise_proxy(manual_, manual_schemes);
      if (!proxy) return std::unexpected("the proxy address is not usable: " + proxy.error());
      // The empty exemption list overrides any no_proxy variable, so the manual proxy serves all
      // hosts.
      return ProxySetting{*proxy, ""};
    }
    case ProxyMode::system:
      break;
  }
  // The comparison is exact, so the scheme must arrive in lower case, as parse_url returns it.
  // Schemes other than http and https go straight to the all_proxy value.
  std::string chosen = scheme == "https" ? environment_.https
                       : scheme == "http" ? environment_.http
                                          : std::string();
  if (chosen.empty()) chosen = environment_.all;
  if (chosen.empty()) return ProxySetting{"", environment_.no_proxy};
  // libcurl reads an address without a scheme as an HTTP proxy; so do we.
  if (chosen.find("://") == std::string::npos) chosen = "http://" + chosen;
  auto proxy = normalise_proxy(chosen, system_schemes);
  if (!proxy) return std::unexpected("the system proxy address is not usable: " + proxy.error());
  return ProxySetting{*proxy, environment_.no_proxy};
}

}  // namespace qm::net
