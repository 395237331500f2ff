#pragma once
// A strict pull parser over the bytes of one JSON text. It counts bytes only; line and column are
// worked out from that count when an error is made.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/json/error.hpp"
#include "core/json/reader/scan.hpp"

namespace qm::json {

// A number in the class the text gives it: a non-negative integer, a negative integer, or a double
// (a fraction, an exponent, out of 64-bit range, or negative zero).
using Number = std::variant<std::uint64_t, std::int64_t, double>;

std::string found_number(const Number& number);

class Reader {
 public:
  static constexpr int end = -1;
  // At most this many arrays and objects, less one, may be open at once while reading into a result.
  static constexpr int depth_budget = 128;

  explicit Reader(std::string_view text) : text_(text) {}

  static bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

  // Skips white space and shows the next byte without taking it; `end` when none is left.
  int peek() {
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c > ' ' || (c != ' ' && c != '\n' && c != '\t' && c != '\r')) return c;
      ++pos_;
    }
    return end;
  }
  void take() { ++pos_; }
  std::size_t consumed() const { return pos_; }

  // A fault of the next byte, not taken: its position counts that byte.
  Error fault(Fault fault) const;
  // A fault judged on what has been read: its position counts the bytes taken.
  Error fault_after(Fault fault) const;
  // Gives an error without a position the position of the bytes taken.
  Error placed(Error error) const;
  Position position_of(std::size_t bytes) const;

  // Scalars; each begins at its first byte, peeked and not taken.
  Result<Number> number();
  // An integer of at most 19 digits, without fraction or exponent, that T holds exactly as number()
  // would give it: taken and stored. Any other number is left untaken, for number() to read and judge.
  template <class T>
  bool short_number(T& out);
  // A view into the text, or into the reader's scratch when escapes were decoded; valid until the
  // next string is read.
  Result<std::string_view> string() {
    const std::size_t start = pos_ + 1;
    const std::size_t stop = detail::string_run<detail::RunEnd::non_ascii>(text_, start);
    if (stop < text_.size() && text_[stop] == '"') [[likely]] {
      pos_ = stop + 1;
      return text_.substr(start, stop - start);
    }
    pos_ = stop;
    return string_rest(start);
  }
  Result<bool> boolean();
  Result<void> null();
  // Skips any one value without building it and without spending the depth budget.
  Result<void> skip();

  // The "invalid type" error for the next value, after reading it in full when it is a scalar.
  Error mismatch(std::string_view expected);

  // Takes the peeked "[" or "{", spending one unit of the depth budget; leave() gives it back.
  Result<void> enter() {
    if (--depth_left_ == 0) [[unlikely]] {
      ++depth_left_;
      return std::unexpected(fault(Fault::recursion_limit));
    }
    take();
    return {};
  }
  void leave() { ++depth_left_; }

  // Inside an array: true when another element follows (its first byte peeked), false at "]"
  // (not taken).
  Result<bool> next_element(bool& first) {
    const int c = peek();
    if (c == ']') return false;
    if (first ? c != end : c == ',') {
      if (!first) {
        take();
        const int next = peek();
        if (next == ']' || next == end) return std::unexpected(element_fault(next));
      }
      first = false;
      return true;
    }
    return std::unexpected(next_element_fault());
  }
  // Inside an object: reads the next key and returns true, or returns false at "}" (not taken).
  Result<bool> next_key(bool& first, std::string_view& key) {
    const int c = peek();
    if (c == '}') return false;
    if (c == '"' && first) {
      first = false;
      return key_string(key);
    }
    if (c == ',' && !first) {
      take();
      if (peek() == '"') [[likely]]
        return key_string(key);
      return std::unexpected(key_fault());
    }
    return std::unexpected(next_key_fault(first));
  }
  Result<void> colon() {
    if (peek() == ':') [[likely]] {
      take();
      return {};
    }
    return std::unexpected(colon_fault());
  }
  Result<void> end_list() {
    if (peek() == ']') [[likely]] {
      take();
      return {};
    }
    return std::unexpected(end_list_fault());
  }
  Result<void> end_object() {
    if (peek() == '}') [[likely]] {
      take();
      return {};
    }
    return std::unexpected(end_object_fault());
  }
  // Only white space may follow the value.
  Result<void> finish();

  // Reads an array (or object) whose "[" (or "{") is peeked: `body` reads its inside up to the
  // closing bracket, which is then taken. An error of `body` that has no position gets the one
  // where the closing bracket was looked for.
  template <class Body>
  Result<void> in_list(Body&& body) {
    QM_JSON_TRY(enter());
    Result<void> done = body();
    leave();
    if (!done) return std::unexpected(placed_in_list(std::move(done).error()));
    return end_list();
  }
  template <class Body>
  Result<void> in_object(Body&& body) {
    QM_JSON_TRY(enter());
    Result<void> done = body();
    leave();
    if (!done) return std::unexpected(placed_in_object(std::move(done).error()));
    return end_object();
  }

  // An array whose "[" is peeked, `element()` reading each element in turn.
  template <class Element>
  Result<void> each_element(Element&& element) {
    return in_list([&]() -> Result<void> {
      bool first = true;
      for (;;) {
        auto more = next_element(first);
        if (!more) return std::unexpected(std::move(more).error());
        if (!*more) return {};
        QM_JSON_TRY(element());
      }
    });
  }
  // An object whose "{" is peeked, `member(key)` reading each value after its key and colon.
  template <class Member>
  Result<void> each_member(Member&& member) {
    return in_object([&]() -> Result<void> {
      bool first = true;
      std::string_view key;
      for (;;) {
        auto more = next_key(first, key);
        if (!more) return std::unexpected(std::move(more).error());
        if (!*more) return {};
        QM_JSON_TRY(colon());
        QM_JSON_TRY(member(key));
      }
    });
  }

 private:
  Error placed_in_list(Error error);
  Error placed_in_object(Error error);

  // A number's text, checked against the grammar but not yet converted.
  struct NumberText {
    std::size_t start = 0;
    bool negative = false;
    bool integral = true;
    bool overflow = false;  // more digits than 64 bits hold
    std::uint64_t significand = 0;
    long magnitude = 0;  // decimal exponent of the first significant digit, plus one
  };
  Result<NumberText> scan_number();
  Result<Number> convert_number(const NumberText& text);
  // The digits of an integer of at most 19 digits with no fraction or exponent, not taken; false
  // for any other number.
  bool scan_short_integer(std::uint64_t& magnitude, bool& negative, std::size_t& after) const {
    constexpr std::size_t most_digits = 19;  // below 2^64 whatever they are
    std::size_t at = pos_;
    negative = text_[at] == '-';
    if (negative) ++at;
    const std::size_t digits = detail::digit_run(text_, at, most_digits + 1, magnitude);
    if (digits == 0 || digits > most_digits || (digits > 1 && text_[at] == '0')) return false;
    at += digits;
    if (at < text_.size() && (text_[at] == '.' || text_[at] == 'e' || text_[at] == 'E')) return false;
    after = at;
    return true;
  }
  Result<void> expect_literal(std::string_view rest);
  Result<void> skip_string();
  // The string from where its plain first run ended: escapes, UTF-8 checks and faults.
  Result<std::string_view> string_rest(std::size_t start);
  Result<std::string_view> string_with_escapes(std::size_t start);
  Result<bool> key_string(std::string_view& key) {
    auto text = string();
    if (!text) return std::unexpected(std::move(text).error());
    key = *text;
    return true;
  }
  // The faults of the walk through arrays and objects, kept out of the inline paths.
  Error next_element_fault();
  Error next_key_fault(bool first);
  Error element_fault(int next) const;
  Error key_fault();
  Error colon_fault();
  Error end_list_fault();
  Error end_object_fault();
  Result<void> decode_escape();
  Result<void> decode_unicode_escape();
  Result<std::uint16_t> hex_escape();
  Result<void> check_utf8_sequence();
  Result<void> skip_escape();
  Result<void> skip_member_key();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_left_ = depth_budget;
  std::string scratch_;
};

template <class T>
bool Reader::short_number(T& out) {
  std::uint64_t magnitude = 0;
  bool negative = false;
  std::size_t after = 0;
  if (!scan_short_integer(magnitude, negative, after)) return false;
  constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
  // "-0" is a double; a negative integer beyond 64 bits is one too.
  if (negative && (magnitude == 0 || magnitude > most_negative)) return false;
  if constexpr (std::is_floating_point_v<T>) {
    out = negative ? static_cast<T>(static_cast<std::int64_t>(0 - magnitude)) : static_cast<T>(magnitude);
  } else if constexpr (std::is_signed_v<T>) {
    if (negative) {
      if (magnitude > static_cast<std::uint64_t>(-(std::numeric_limits<T>::min() + 1)) + 1) return false;
      out = static_cast<T>(static_cast<std::int64_t>(0 - magnitude));
    } else {
      if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
      out = static_cast<T>(magnitude);
    }
  } else {
    if (negative || magnitude > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(magnitude);
  }
  pos_ = after;
  return true;
}

}  // namespace qm::json
