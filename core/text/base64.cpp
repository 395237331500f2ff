/*
 * Decodes base64 by shifting six bits per character into an accumulator and taking a byte out once
 * eight are held.
 */
#include "core/text/base64.hpp"

#include <cstdint>

namespace qm::core {

namespace {

constexpr int no_digit = -1;

int digit_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return no_digit;
}

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // The length check guarantees four characters here, so size() - 2 is in range. A third "="
  // counts as a digit and is refused below.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t digits = text.size() - padding;

  std::string out;
  out.reserve(digits * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int value = digit_value(text[i]);
    if (value == no_digit) return std::nullopt;
    // "TQ==" gives 19 and 16, so bits is 1232, the byte is 1232 >> 4 = 77 and four zero bits stay.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  // What the last character holds beyond the final byte must be zero bits.
  if ((bits & ((std::uint32_t{1} << held) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace qm::core
