// Strings: escapes, UTF-8 checks, and skipping without decoding.
#include "core/json/reader/reader.hpp"

namespace qm::json {
namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<std::string_view> Reader::string_rest(std::size_t start) {
  for (;;) {
    if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_string));
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return text_.substr(start, pos_ - 1 - start);
    }
    if (c == '\\') return string_with_escapes(start);
    if (c < 0x20) {
      ++pos_;
      return std::unexpected(fault_after(Fault::control_character));
    }
    QM_JSON_TRY(check_utf8_sequence());
    pos_ = detail::string_run<detail::RunEnd::non_ascii>(text_, pos_);
  }
}

Result<std::string_view> Reader::string_with_escapes(std::size_t start) {
  scratch_.assign(text_.substr(start, pos_ - start));
  for (;;) {
    const std::size_t run = pos_;
    pos_ = detail::string_run<detail::RunEnd::non_ascii>(text_, pos_);
    scratch_.append(text_.substr(run, pos_ - run));
    if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_string));
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return std::string_view(scratch_);
    }
    if (c == '\\') {
      ++pos_;
      QM_JSON_TRY(decode_escape());
    } else if (c < 0x20) {
      ++pos_;
      return std::unexpected(fault_after(Fault::control_character));
    } else {
      const std::size_t sequence = pos_;
      QM_JSON_TRY(check_utf8_sequence());
      scratch_.append(text_.substr(sequence, pos_ - sequence));
    }
  }
}

Result<void> Reader::check_utf8_sequence() {
  const auto lead = static_cast<unsigned char>(text_[pos_]);
  int extra = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos_;
    return std::unexpected(fault_after(Fault::invalid_code_point));
  }
  ++pos_;
  for (int i = 0; i < extra; ++i, low = 0x80, high = 0xBF) {
    if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_string));
    const auto c = static_cast<unsigned char>(text_[pos_++]);
    if (c < low || c > high) return std::unexpected(fault_after(Fault::invalid_code_point));
  }
  return {};
}

Result<std::uint16_t> Reader::hex_escape() {
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return std::unexpected(fault_after(Fault::eof_string));
  }
  int value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit(text_[pos_++]);
    valid = valid && digit >= 0;
    value = value * 16 + digit;
  }
  if (!valid) return std::unexpected(fault_after(Fault::invalid_escape));
  return static_cast<std::uint16_t>(value);
}

Result<void> Reader::decode_escape() {
  if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_string));
  switch (text_[pos_++]) {
    case '"': scratch_.push_back('"'); return {};
    case '\\': scratch_.push_back('\\'); return {};
    case '/': scratch_.push_back('/'); return {};
    case 'b': scratch_.push_back('\b'); return {};
    case 'f': scratch_.push_back('\f'); return {};
    case 'n': scratch_.push_back('\n'); return {};
    case 'r': scratch_.push_back('\r'); return {};
    case 't': scratch_.push_back('\t'); return {};
    case 'u': return decode_unicode_escape();
    default: return std::unexpected(fault_after(Fault::invalid_escape));
  }
}

Result<void> Reader::decode_unicode_escape() {
  auto first = hex_escape();
  if (!first) return std::unexpected(std::move(first).error());
  const char32_t lead = *first;
  if (lead >= 0xDC00 && lead <= 0xDFFF) return std::unexpected(fault_after(Fault::lone_surrogate));
  if (lead < 0xD800 || lead > 0xDBFF) {
    append_utf8(scratch_, lead);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (char expected : {'\\', 'u'}) {
    if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_string));
    if (text_[pos_++] != expected) return std::unexpected(fault_after(Fault::end_of_hex_escape));
  }
  auto second = hex_escape();
  if (!second) return std::unexpected(std::move(second).error());
  const char32_t trail = *second;
  if (trail < 0xDC00 || trail > 0xDFFF) return std::unexpected(fault_after(Fault::lone_surrogate));
  append_utf8(scratch_, 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00));
  return {};
}

Result<void> Reader::skip_escape() {
  if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_string));
  switch (text_[pos_++]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't': return {};
    case 'u': {
      auto unit = hex_escape();
      if (!unit) return std::unexpected(std::move(unit).error());
      return {};
    }
    default: return std::unexpected(fault_after(Fault::invalid_escape));
  }
}

Result<void> Reader::skip_string() {
  ++pos_;
  for (;;) {
    pos_ = detail::string_run<detail::RunEnd::control_only>(text_, pos_);
    if (pos_ == text_.size()) return std::unexpected(fault_after(Fault::eof_string));
    const char c = text_[pos_++];
    if (c == '"') return {};
    if (c == '\\') {
      QM_JSON_TRY(skip_escape());
    } else {
      return std::unexpected(fault_after(Fault::control_character));
    }
  }
}

}  // namespace qm::json
