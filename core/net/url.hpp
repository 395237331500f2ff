#pragma once
// The parts of an address as libcurl's own URL parser reads them, so checks agree with transfers.
#include <expected>
#include <string>
#include <string_view>

namespace qm::net {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case
  std::string port;    // the scheme's default when none is written
  bool user_info = false;  // a user name or password stands before the host
};

// Fails with the parser's reason, which never repeats the address or its user name and password.
// Any scheme is read; a missing scheme is a failure unless `default_scheme` is given.
std::expected<UrlParts, std::string> parse_url(std::string_view url,
                                               std::string_view default_scheme = {});

// The absolute address a reference (a Location header, say) names when read against `base`.
std::expected<std::string, std::string> resolve_url(std::string_view base, std::string_view reference);

// Whether both addresses name the same scheme, host and port (where credentials may go), so a
// downgrade from https to http drops them too.
bool same_origin(const UrlParts& a, const UrlParts& b);
// "scheme://host:port", the origin as error texts name it.
std::string origin_text(const UrlParts& parts);

}  // namespace qm::net
