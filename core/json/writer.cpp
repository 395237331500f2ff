/*
 * Appends JSON text to one string as calls arrive, adding commas, line breaks and indentation
 * itself. `filled_` has one entry per open array or object, telling whether it already has
 * content, and `after_key_` marks a value that belongs to a key just written. Callers pair each
 * begin with its end and write a key before each value in an object.
 */
#include "core/json/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/json/reader/number_text.hpp"

namespace qm::json {

Writer::Writer(Style style) : style_(style) { out_.reserve(initial_capacity); }

void Writer::new_line() {
  out_.push_back('\n');
  out_.append(filled_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A value outside all containers needs no separator.
  if (filled_.empty()) return;
  // For 1 and 2 in an array, the entry is false at 1, so no comma is written, and true at 2.
  if (filled_.back()) out_.push_back(',');
  filled_.back() = true;
  if (style_ == Style::pretty) new_line();
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

namespace {

template <class Integer>
void append_integer(std::string& out, Integer value) {
  // The longest 64-bit integers take 20 characters, sign included, so the conversion fits and `ec`
  // needs no check.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

}  // namespace

void Writer::integer(std::int64_t value) {
  before_value();
  append_integer(out_, value);
}

void Writer::integer(std::uint64_t value) {
  before_value();
  append_integer(out_, value);
}

void Writer::number(double value) {
  before_value();
  // JSON has no notation for NaN or infinity, so they become null.
  if (std::isfinite(value)) {
    append_shortest(out_, value);
  } else {
    out_ += "null";
  }
}

void Writer::string(std::string_view text) {
  before_value();
  append_quoted(out_, text);
}

void Writer::begin_array() {
  before_value();
  out_.push_back('[');
  filled_.push_back(false);
}

void Writer::close(char bracket) {
  const bool filled = filled_.back();
  // Popping before the line break indents the closing bracket one level less than the content. An
  // empty container closes on the same line.
  filled_.pop_back();
  if (filled && style_ == Style::pretty) new_line();
  out_.push_back(bracket);
}

void Writer::end_array() { close(']'); }

void Writer::begin_object() {
  before_value();
  out_.push_back('{');
  filled_.push_back(false);
}

void Writer::key(std::string_view text) {
  before_value();
  append_quoted(out_, text);
  out_ += style_ == Style::pretty ? ": " : ":";
  // Set after `before_value`, which would otherwise clear it; the value then follows the colon
  // without a comma.
  after_key_ = true;
}

void Writer::end_object() { close('}'); }

namespace {

// Whether any of the eight bytes is a control character, a quote or a backslash (exact for the word
// as a whole, as a byte-wise test of "less than" and "equal" without carries between bytes).
bool needs_escape(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  // A byte below `n` borrows and sets its high bit: 0x0A - 0x20 gives 0xEA. `~v` rules out bytes
  // from 0x80 up. A borrow reaches the next byte only after a real match.
  const auto below = [](std::uint64_t v, std::uint64_t n) { return (v - ones * n) & ~v & highs; };
  return (below(word, 0x20) | below(word ^ (ones * '"'), 1) | below(word ^ (ones * '\\'), 1)) != 0;
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Eight plain bytes at a time; the byte loop below takes the word that holds an escape.
    while (i + 8 <= text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (needs_escape(word)) break;
      i += 8;
    }
    // The word loop may stop exactly at the end, where `text[i]` must not be read.
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Plain bytes are copied in runs: for a"b, this copies a, the escape follows, and b is
    // appended after the loop.
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.append(text.substr(run));
  out.push_back('"');
}

}  // namespace qm::json
