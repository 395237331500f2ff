#include "core/json/reader/number_text.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace qm::json {
namespace {

// A finite double as its shortest significant digits and the power of ten of the first digit.
struct Digits {
  bool negative = false;
  std::string digits;
  int exponent = 0;  // value = 0.d1d2... * 10^(exponent + 1)
};

Digits shortest_digits(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  Digits result;
  if (text.front() == '-') {
    result.negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') result.digits.push_back(c);
  }
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), result.exponent);
  return result;
}

}  // namespace

void append_shortest(std::string& out, double value) {
  const Digits d = shortest_digits(value);
  if (d.negative) out.push_back('-');
  const int length = static_cast<int>(d.digits.size());
  const int point = d.exponent + 1;  // digits before the decimal point
  if (d.digits == "0") {
    out += "0.0";
  } else if (point >= length && point <= 16) {
    out += d.digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out.append(d.digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(d.digits, static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += d.digits;
  } else {
    out.push_back(d.digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(d.digits, 1);
    }
    out.push_back('e');
    out += std::to_string(d.exponent);
  }
}

std::string plain_decimal(double value) {
  const Digits d = shortest_digits(value);
  std::string out = d.negative ? "-" : "";
  const int length = static_cast<int>(d.digits.size());
  const int point = d.exponent + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += d.digits;
  } else if (point >= length) {
    out += d.digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else {
    out.append(d.digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(d.digits, static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace qm::json
