/*
 * Reduces or encodes text byte by byte so that it can be placed in a request path or query. The
 * three sanitizers share keep_only and differ only in the bytes they accept, while
 * encode_query_value loses nothing.
 */
#include "api/client/path_text.hpp"

namespace qm::api {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Bytes of multi-byte characters are never kept, so walking bytes equals walking characters.
template <class Keep>
std::string keep_only(std::string_view text, Keep keep) {
  std::string out;
  for (char c : text) {
    if (keep(c)) out += c;
  }
  return out;
}

}  // namespace

std::string encode_query_value(std::string_view text) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (is_digit(c) || is_lower(c) || is_upper(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
      continue;
    }
    // Plain char may be signed; without the cast a byte such as 0xC3 could give a negative index.
    // As unsigned it becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
  }
  return out;
}

std::string sanitize_path_segment(std::string_view text) {
  // Slashes go but dots stay: "../a b" becomes "..ab", and ".." passes unchanged.
  return keep_only(text, [](char c) {
    return is_digit(c) || is_lower(c) || is_upper(c) || c == '+' || c == '-' || c == '.' || c == '_';
  });
}

std::string sanitize_server_slug(std::string_view text) {
  // "My-Server" becomes "y-erver".
  return keep_only(text, [](char c) { return is_digit(c) || is_lower(c) || c == '-'; });
}

std::string sanitize_product_slug(std::string_view text) {
  return keep_only(text, [](char c) { return is_digit(c) || is_lower(c) || is_upper(c) || c == '-'; });
}

}  // namespace qm::api
