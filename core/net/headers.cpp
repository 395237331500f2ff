/*
 * Compares, checks and parses HTTP header text. Names are matched byte by byte with just A to Z
 * folded, so the process locale has no effect; same_name carries that rule to is_host_bound and to
 * the lookup in ResponseHead. check_header judges a whole header before it is sent, while
 * parse_header_line splits a received line and leaves its characters unjudged.
 */
#include "core/net/headers.hpp"

#include <algorithm>
#include <array>

namespace qm::net {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

bool is_token(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return is_token_char(static_cast<unsigned char>(c));
  });
}

std::expected<void, std::string> check_header(const Header& header) {
  if (!is_token(header.name)) {
    return std::unexpected("header name is empty or holds a character a name may not hold");
  }
  // Tab is the only control character a field value may carry.
  bool bad_value = std::ranges::any_of(header.value, [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
    // cast lets UTF-8 values through.
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
  if (bad_value) {
    return std::unexpected(
        "value of header " + header.name + " holds a control character (CR, LF, NUL or similar)");
  }
  return {};
}

bool is_host_bound(std::string_view name) {
  constexpr std::array<std::string_view, 4> names{"Authorization", "X-Reauth-Token", "Cookie",
                                                  "Proxy-Authorization"};
  return std::ranges::any_of(names, [&](std::string_view n) { return same_name(n, name); });
}

std::optional<Header> parse_header_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  auto colon = line.find(':');
  // A status line such as "HTTP/1.1 200 OK" and the blank line that ends a head hold no colon, so
  // both give nullopt.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  return Header{std::string(line.substr(0, colon)), std::string(trim_spaces(line.substr(colon + 1)))};
}

std::optional<std::string_view> ResponseHead::header(std::string_view name) const {
  // With repeated headers the first one wins. The view returned points into headers and dies with
  // that entry.
  auto it = std::ranges::find_if(headers, [&](const Header& h) { return same_name(h.name, name); });
  if (it == headers.end()) return std::nullopt;
  return it->value;
}

}  // namespace qm::net
