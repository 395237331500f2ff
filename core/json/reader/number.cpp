// The number grammar and the class a number's text gives it.
#include <charconv>
#include <limits>

#include "core/json/reader/reader.hpp"

namespace qm::json {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<Reader::NumberText> Reader::scan_number() {
  NumberText number;
  number.start = pos_;
  if (text_[pos_] == '-') {
    number.negative = true;
    ++pos_;
  }
  if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_value));
  bool zero_integer = false;
  if (text_[pos_] == '0') {
    ++pos_;
    zero_integer = true;
    if (pos_ < text_.size() && is_digit(text_[pos_])) return std::unexpected(fault(Fault::invalid_number));
  } else if (is_digit(text_[pos_])) {
    constexpr auto limit = std::numeric_limits<std::uint64_t>::max();
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (number.significand > (limit - digit) / 10) number.overflow = true;
      if (!number.overflow) number.significand = number.significand * 10 + digit;
      ++number.magnitude;
      ++pos_;
    }
  } else {
    ++pos_;
    return std::unexpected(fault_after(Fault::invalid_number));
  }

  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    number.integral = false;
    if (pos_ == text_.size()) return std::unexpected(fault(Fault::eof_value));
    if (!is_digit(text_[pos_])) return std::unexpected(fault(Fault::invalid_number));
    bool leading = zero_integer;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      if (leading && text_[pos_] == '0') {
        --number.magnitude;
      } else {
        leading = false;
      }
      ++pos_;
    }
  }

  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    number.integral = false;
    bool negative_exponent = false;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      negative_exponent = text_[pos_] == '-';
      ++pos_;
    }
    if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_value));
    if (!is_digit(text_[pos_])) {
      ++pos_;
      return std::unexpected(fault_after(Fault::invalid_number));
    }
    long exponent = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      exponent = std::min(exponent * 10 + (text_[pos_] - '0'), 1'000'000'000L);
      ++pos_;
    }
    number.magnitude += negative_exponent ? -exponent : exponent;
  }
  return number;
}

Result<Number> Reader::convert_number(const NumberText& number) {
  constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
  if (number.integral && !number.overflow) {
    if (!number.negative) return Number{number.significand};
    if (number.significand != 0 && number.significand <= most_negative) {
      return Number{static_cast<std::int64_t>(0 - number.significand)};
    }
  }
  double value = 0;
  const char* first = text_.data() + number.start;
  const auto [ptr, ec] = std::from_chars(first, text_.data() + pos_, value);
  if (ec == std::errc::result_out_of_range) {
    // Out of range either way: too large is a fault, too small rounds to zero.
    if (number.magnitude > 0) return std::unexpected(fault_after(Fault::number_out_of_range));
    value = number.negative ? -0.0 : 0.0;
  }
  return Number{value};
}

Result<Number> Reader::number() {
  auto scanned = scan_number();
  if (!scanned) return std::unexpected(std::move(scanned).error());
  return convert_number(*scanned);
}

}  // namespace qm::json
