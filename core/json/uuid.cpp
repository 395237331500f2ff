/*
 * Converts a UUID between its text forms and sixteen bytes. Parsing picks the form by the length
 * of the text, strips braces or prefix, and hands the 32 or 36 characters that remain to one body
 * parser. Failures come back as messages, whose character positions count from the start of the
 * whole input.
 */
#include "core/json/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qm::json {
namespace {

constexpr std::string_view urn_prefix = "urn:uuid:";
constexpr std::array<std::size_t, 4> hyphen_offsets{8, 13, 18, 23};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `lower` has to be in lower case already, since only `text` is folded.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// The hyphenated or simple body without braces or prefix; `offset` places characters in the input.
std::expected<Uuid, std::string> parse_body(std::string_view body, std::size_t offset) {
  // Callers pass 32 or 36 characters. Without its four hyphens the longer body also holds 32
  // digits, so `digit / 2` stays within the 16 bytes.
  const bool hyphenated = body.size() == 36;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t digit = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    const bool hyphen_place =
        hyphenated && std::find(hyphen_offsets.begin(), hyphen_offsets.end(), i) != hyphen_offsets.end();
    if (hyphen_place) {
      if (c != '-')
        return std::unexpected(
            fmt::format("invalid character: expected `-`, found `{}` at {}", c, offset + i + 1));
      continue;
    }
    const int value = hex_value(c);
    // Positions count from one: in the braced form the offset is 1, so a bad first digit is
    // reported at 2.
    if (value < 0) {
      return std::unexpected(
          fmt::format("invalid character: expected [0-9a-fA-F], found `{}` at {}", c, offset + i + 1));
    }
    // The first digit of a pair ends up in the high half: `a7` gives 10, then 10 * 16 + 7 = 167.
    bytes[digit / 2] = static_cast<std::uint8_t>(bytes[digit / 2] << 4 | value);
    ++digit;
  }
  return Uuid(bytes);
}

}  // namespace

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
  switch (text.size()) {
    case 32:
    case 36: return parse_body(text, 0);
    case 38:
      if (text.front() == '{' && text.back() == '}') return parse_body(text.substr(1, 36), 1);
      return std::unexpected(std::string("invalid format: expected the hyphenated form in braces"));
    case 45:
      if (equals_ignoring_case(text.substr(0, urn_prefix.size()), urn_prefix)) {
        return parse_body(text.substr(urn_prefix.size()), urn_prefix.size());
      }
      return std::unexpected(std::string("invalid format: expected the prefix `urn:uuid:`"));
    default:
      return std::unexpected(
          fmt::format("invalid length: expected 32, 36, 38 or 45 characters, found {}", text.size()));
  }
}

std::string Uuid::to_string() const {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[bytes_[i] >> 4]);
    out.push_back(hex[bytes_[i] & 0xF]);
  }
  return out;
}

}  // namespace qm::json
