/*
 * Builds the HTTP client once the proxy choice is settled. A manual address loses the white space
 * around it and is then checked; the client gets that trimmed address or, if it is refused, the
 * system proxy. Other modes pass through unchanged.
 */
#include "core/net/build.hpp"

#include <array>

#include "core/log/log.hpp"

namespace qm::net {

namespace {

// The length of the Unicode white-space character at the start of the UTF-8 text, or 0.
std::size_t white_space_at(std::string_view text) {
  if (text.empty()) return 0;
  auto c = static_cast<unsigned char>(text[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  constexpr std::array<std::string_view, 19> wide{
      "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
      "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
      "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  for (auto w : wide) {
    if (text.starts_with(w)) return w.size();
  }
  return 0;
}

std::size_t white_space_before(std::string_view text) {
  for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
    if (white_space_at(text.substr(text.size() - n)) == n) return n;
  }
  return 0;
}

std::string_view trim(std::string_view text) {
  while (std::size_t n = white_space_at(text)) text.remove_prefix(n);
  while (std::size_t n = white_space_before(text)) text.remove_suffix(n);
  return text;
}

ProxyConfig usable_proxy(const ProxyConfig& proxy) {
  if (proxy.mode != ProxyMode::manual) return proxy;
  std::string address(trim(proxy.url));
  if (auto ok = check_proxy_address(address); !ok) {
    qm::log::warn("qm_core::settings", "bad proxy address, using the system proxy",
                  {{"error", ok.error()}});
    return ProxyConfig{ProxyMode::system, {}};
  }
  return ProxyConfig{ProxyMode::manual, std::move(address)};
}

}  // namespace

HttpClient build_http_client(const ProxyConfig& proxy, std::string_view user_agent) {
  return HttpClient(ClientOptions{std::string(user_agent), usable_proxy(proxy)});
}

}  // namespace qm::net
