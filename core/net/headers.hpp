#pragma once
// Header names and values: what may be sent, and what must not follow a redirect to another host.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/http.hpp"

namespace qm::net {

bool same_name(std::string_view a, std::string_view b);  // ASCII case ignored
// An HTTP token, as a method or a header name must be.
bool is_token(std::string_view text);
// Fails with the reason when the header could not be sent as written (CR, LF, NUL and the like).
std::expected<void, std::string> check_header(const Header& header);
// Credentials that stay with the host they were meant for.
bool is_host_bound(std::string_view name);
// "Name: value" as libcurl hands it over, line end removed; nullopt for anything else.
std::optional<Header> parse_header_line(std::string_view line);

}  // namespace qm::net
