/*
 * Builds the message texts of JSON errors. The found_ functions describe the value that was met,
 * and the struct_ functions give wording for a record; such pieces fit into the "found" and
 * "expected" places of invalid_type, invalid_value and invalid_length. Text from the input is
 * shortened before it is quoted, so a huge string cannot swell a message. Nothing here keeps
 * state.
 */
#include "core/json/error.hpp"

#include <fmt/format.h>

#include "core/json/reader/number_text.hpp"
#include "core/text/utf8.hpp"

namespace qm::json {

std::string Error::to_string() const {
  if (!where_) return text_;
  return fmt::format("{} at line {} column {}", text_, where_->line, where_->column);
}

namespace {

std::string_view quoted_part(std::string_view text) { return text::whole_front(text, quoted_text_bytes); }

std::string quoted(std::string_view text) { return text::shortened(text, quoted_text_bytes); }

// Decodes one UTF-8 sequence of a text already checked to be UTF-8.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  // Moves i past the whole sequence, so the caller can take the raw bytes from the old and new
  // index.
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // further bytes. For E2 82 AC the lead gives 2, the next byte 0x82 and the last 0x20AC, the euro
  // sign.
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra && i < text.size(); ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return cp;
}

void append_debug_escaped(std::string& out, char32_t cp, std::string_view raw) {
  // These cases come before the range test below, which would otherwise show tab, line feed,
  // carriage return and zero by number.
  switch (cp) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  // Control characters (C0, DEL and C1) are shown by number; everything else as written.
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
  } else {
    // Copying the raw bytes spares encoding the code point again.
    out += raw;
  }
}

}  // namespace

std::string_view fault_text(Fault fault) {
  switch (fault) {
    case Fault::eof_value: return "EOF while parsing a value";
    case Fault::eof_list: return "EOF while parsing a list";
    case Fault::eof_object: return "EOF while parsing an object";
    case Fault::eof_string: return "EOF while parsing a string";
    case Fault::expected_colon: return "expected `:`";
    case Fault::expected_list_comma_or_end: return "expected `,` or `]`";
    case Fault::expected_object_comma_or_end: return "expected `,` or `}`";
    case Fault::expected_ident: return "expected ident";
    case Fault::expected_value: return "expected value";
    case Fault::trailing_comma: return "trailing comma";
    case Fault::trailing_characters: return "trailing characters";
    case Fault::key_must_be_string: return "key must be a string";
    case Fault::control_character: return "control character (\\u0000-\\u001F) found while parsing a string";
    case Fault::invalid_number: return "invalid number";
    case Fault::number_out_of_range: return "number out of range";
    case Fault::invalid_escape: return "invalid escape";
    case Fault::end_of_hex_escape: return "unexpected end of hex escape";
    case Fault::invalid_code_point: return "invalid unicode code point";
    case Fault::lone_surrogate: return "lone leading surrogate in hex escape";
    case Fault::recursion_limit: return "recursion limit exceeded";
  }
  // Reached only by a value that is none of the cases above.
  return "invalid JSON";
}

Error invalid_type(std::string_view found, std::string_view expected) {
  return Error(fmt::format("invalid type: {}, expected {}", found, expected));
}

Error invalid_value(std::string_view found, std::string_view expected) {
  return Error(fmt::format("invalid value: {}, expected {}", found, expected));
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return Error(fmt::format("invalid length {}, expected {}", length, expected));
}

Error missing_field(std::string_view key) { return Error(fmt::format("missing field `{}`", key)); }

Error duplicate_field(std::string_view key) { return Error(fmt::format("duplicate field `{}`", key)); }

Error unknown_variant(std::string_view name, std::span<const std::string_view> variants) {
  std::string expected;
  const std::string shown = quoted(name);
  // Returns before any variant is read, as the branches below index the list.
  if (variants.empty()) return Error(fmt::format("unknown variant `{}`, there are no variants", shown));
  if (variants.size() == 1) {
    expected = fmt::format("`{}`", variants[0]);
  } else if (variants.size() == 2) {
    expected = fmt::format("`{}` or `{}`", variants[0], variants[1]);
  } else {
    // Variants a, b and c give "one of `a`, `b`, `c`", while two are joined by "or" and a single
    // one stands alone. The variants are listed in full; only the name from the input is
    // shortened.
    expected = "one of ";
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (i > 0) expected += ", ";
      expected += fmt::format("`{}`", variants[i]);
    }
  }
  return Error(fmt::format("unknown variant `{}`, expected {}", shown, expected));
}

Error no_matching_variant(std::string_view enum_name) {
  return Error(fmt::format("data did not match any variant of untagged enum {}", enum_name));
}

Error uuid_failure(std::string_view reason) { return Error(fmt::format("UUID parsing failed: {}", reason)); }

std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

// The unsigned overload covers values above the signed 64-bit maximum, the signed one negative
// values.
std::string found_integer(std::uint64_t value) { return fmt::format("integer `{}`", value); }

std::string found_integer(std::int64_t value) { return fmt::format("integer `{}`", value); }

std::string found_float(double value) { return fmt::format("floating point `{}`", plain_decimal(value)); }

std::string found_string(std::string_view text) {
  // The cut is made on the raw text, before escaping, so the quoted result can be longer than the
  // limit.
  const std::string_view part = quoted_part(text);
  std::string out = "string \"";
  for (std::size_t i = 0; i < part.size();) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(part, i);
    append_debug_escaped(out, cp, part.substr(start, i - start));
  }
  // A shorter part means the text was cut; the mark goes inside the closing quote.
  if (part.size() < text.size()) out += text::cut_mark;
  out.push_back('"');
  return out;
}

std::string struct_name(std::string_view record) { return fmt::format("struct {}", record); }

std::string struct_array_name(std::string_view record, std::size_t fields) {
  // One field gives "with 1 element", any other number, zero included, "elements".
  return fmt::format("struct {} with {} element{}", record, fields, fields == 1 ? "" : "s");
}

}  // namespace qm::json
