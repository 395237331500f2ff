#include "core/json/reader/reader.hpp"

#include <algorithm>

namespace qm::json {

std::string found_number(const Number& number) {
  return std::visit(
      [](auto n) {
        if constexpr (std::is_same_v<decltype(n), double>) {
          return found_float(n);
        } else {
          return found_integer(n);
        }
      },
      number);
}

Position Reader::position_of(std::size_t bytes) const {
  const std::string_view head = text_.substr(0, bytes);
  Position where;
  where.line = 1 + static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
  const auto last_line_feed = head.rfind('\n');
  where.column = last_line_feed == std::string_view::npos ? bytes : bytes - last_line_feed - 1;
  return where;
}

Error Reader::fault(Fault fault) const {
  return Error(std::string(fault_text(fault)), position_of(std::min(pos_ + 1, text_.size())));
}

Error Reader::fault_after(Fault fault) const {
  return Error(std::string(fault_text(fault)), position_of(pos_));
}

Error Reader::placed(Error error) const {
  if (!error.positioned()) error.set_position(position_of(pos_));
  return error;
}

Result<void> Reader::expect_literal(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_value));
    if (text_[pos_++] != expected) return std::unexpected(fault_after(Fault::expected_ident));
  }
  return {};
}

Result<bool> Reader::boolean() {
  const bool value = text_[pos_++] == 't';
  QM_JSON_TRY(expect_literal(value ? "rue" : "alse"));
  return value;
}

Result<void> Reader::null() {
  ++pos_;
  return expect_literal("ull");
}

Result<void> Reader::skip_member_key() {
  const int c = peek();
  if (c == '}') return std::unexpected(fault(Fault::trailing_comma));
  if (c == end) return std::unexpected(fault(Fault::eof_object));
  if (c != '"') return std::unexpected(fault(Fault::key_must_be_string));
  QM_JSON_TRY(skip_string());
  return colon();
}

Result<void> Reader::skip() {
  // One byte per open container, so that no nesting depth can exhaust the call stack.
  std::string open;
  for (;;) {
    const int c = peek();
    switch (c) {
      case end: return std::unexpected(fault(Fault::eof_value));
      case 'n': QM_JSON_TRY(null()); break;
      case 't':
      case 'f': {
        auto value = boolean();
        if (!value) return std::unexpected(std::move(value).error());
        break;
      }
      case '"': QM_JSON_TRY(skip_string()); break;
      case '[':
      case '{': {
        take();
        const int close = c == '[' ? ']' : '}';
        const int next = peek();
        if (next == close) {
          take();
          break;
        }
        open.push_back(static_cast<char>(c));
        if (c == '{') {
          QM_JSON_TRY(skip_member_key());
        } else if (next == end) {
          return std::unexpected(fault(Fault::eof_list));
        }
        continue;
      }
      default: {
        if (!starts_number(c)) return std::unexpected(fault(Fault::expected_value));
        auto scanned = scan_number();
        if (!scanned) return std::unexpected(std::move(scanned).error());
        break;
      }
    }
    // A value is complete: close what ends here, then find where the next value is due.
    for (;;) {
      if (open.empty()) return {};
      const bool in_list = open.back() == '[';
      const int next = peek();
      if (next == ',') {
        take();
        if (!in_list) {
          QM_JSON_TRY(skip_member_key());
        } else if (peek() == ']') {
          return std::unexpected(fault(Fault::trailing_comma));
        }
        break;
      }
      if (next == (in_list ? ']' : '}')) {
        take();
        open.pop_back();
        continue;
      }
      if (next == end) return std::unexpected(fault(in_list ? Fault::eof_list : Fault::eof_object));
      return std::unexpected(
          fault(in_list ? Fault::expected_list_comma_or_end : Fault::expected_object_comma_or_end));
    }
  }
}

Error Reader::mismatch(std::string_view expected) {
  std::string found;
  switch (const int c = peek()) {
    case end: return fault(Fault::eof_value);
    case 'n': {
      if (auto read = null(); !read) return std::move(read).error();
      found = found_null;
      break;
    }
    case 't':
    case 'f': {
      auto value = boolean();
      if (!value) return std::move(value).error();
      found = found_bool(*value);
      break;
    }
    case '"': {
      auto text = string();
      if (!text) return std::move(text).error();
      found = found_string(*text);
      break;
    }
    case '[': found = found_sequence; break;
    case '{': found = found_map; break;
    default: {
      if (!starts_number(c)) return fault(Fault::expected_value);
      auto value = number();
      if (!value) return std::move(value).error();
      found = found_number(*value);
      break;
    }
  }
  return placed(invalid_type(found, expected));
}

Error Reader::next_element_fault() {
  return fault(peek() == end ? Fault::eof_list : Fault::expected_list_comma_or_end);
}

Error Reader::element_fault(int next) const {
  return fault(next == ']' ? Fault::trailing_comma : Fault::eof_value);
}

Error Reader::next_key_fault(bool first) {
  if (peek() == end) return fault(Fault::eof_object);
  return fault(first ? Fault::key_must_be_string : Fault::expected_object_comma_or_end);
}

Error Reader::key_fault() {
  const int c = peek();
  if (c == '}') return fault(Fault::trailing_comma);
  if (c == end) return fault(Fault::eof_value);
  return fault(Fault::key_must_be_string);
}

Error Reader::colon_fault() { return fault(peek() == end ? Fault::eof_object : Fault::expected_colon); }

Error Reader::end_list_fault() {
  const int c = peek();
  if (c == ',') {
    take();
    return fault(peek() == ']' ? Fault::trailing_comma : Fault::trailing_characters);
  }
  return fault(c == end ? Fault::eof_list : Fault::trailing_characters);
}

Error Reader::end_object_fault() {
  const int c = peek();
  if (c == ',') return fault(Fault::trailing_comma);
  return fault(c == end ? Fault::eof_object : Fault::trailing_characters);
}

Error Reader::placed_in_list(Error error) {
  if (error.positioned()) return error;
  (void)end_list();
  return placed(std::move(error));
}

Error Reader::placed_in_object(Error error) {
  if (error.positioned()) return error;
  (void)end_object();
  return placed(std::move(error));
}

Result<void> Reader::finish() {
  if (peek() != end) return std::unexpected(fault(Fault::trailing_characters));
  return {};
}

}  // namespace qm::json
