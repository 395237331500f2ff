/*
 * Decodes UTF-8 one character at a time to count, trim, check, repair and cut text. front_scalar
 * alone decides what is well formed, and the other functions advance by the byte length it
 * returns. At a malformed byte, the counting, searching, repairing and cutting loops step on by
 * one byte, is_valid answers false, and trimming stops.
 */
#include "core/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace qm::text {

namespace {

// The length of the ASCII run at the front of `text`, taken eight bytes at a time.
std::size_t ascii_prefix(std::string_view text) {
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word = 0;
    // memcpy reads the word without needing aligned data. The mask tests the top bit of all eight
    // bytes at once, so byte order does not matter; the loop below then finds the exact end.
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

}  // namespace

std::optional<Scalar> front_scalar(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    return Scalar{lead, text.substr(0, 1)};
  } else if ((lead >> 5) == 0x6) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead >> 4) == 0xE) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead >> 3) == 0x1E) {
    length = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >> 6) != 0x2) return std::nullopt;
    value = (value << 6) | (c & 0x3F);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // The table is indexed by length and refuses overlong forms: C0 80 decodes to 0, below the 0x80
  // that two bytes must reach. Surrogates and values past U+10FFFF are refused too.
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return Scalar{value, text.substr(0, length)};
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    auto scalar = front_scalar(text);
    text.remove_prefix(scalar ? scalar->bytes.size() : 1);
    ++count;
  }
  return count;
}

bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

// The length of the last character of `text`, or 0 when it is malformed.
std::size_t back_length(std::string_view text) {
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    auto tail = text.substr(text.size() - length);
    // The character must fill the whole tail. For C3 A9 the one-byte tail A9 fails and the
    // two-byte tail matches.
    if (auto scalar = front_scalar(tail); scalar && scalar->bytes.size() == length) return length;
  }
  return 0;
}

}  // namespace

std::string_view trim_whitespace(std::string_view text) {
  while (auto scalar = front_scalar(text)) {
    if (!is_whitespace(scalar->value)) break;
    text.remove_prefix(scalar->bytes.size());
  }
  while (auto length = back_length(text)) {
    // The dereference holds because back_length returns a non-zero length only for a tail that
    // front_scalar has decoded.
    if (!is_whitespace(front_scalar(text.substr(text.size() - length))->value)) break;
    text.remove_suffix(length);
  }
  return text;
}

bool contains_whitespace(std::string_view text) {
  while (!text.empty()) {
    auto scalar = front_scalar(text);
    if (scalar && is_whitespace(scalar->value)) return true;
    text.remove_prefix(scalar ? scalar->bytes.size() : 1);
  }
  return false;
}

bool is_valid(std::string_view text) {
  while (true) {
    text.remove_prefix(ascii_prefix(text));
    if (text.empty()) return true;
    const auto scalar = front_scalar(text);
    if (!scalar) return false;
    text.remove_prefix(scalar->bytes.size());
  }
}

void append_lossy(std::string& out, std::string_view bytes) {
  std::size_t run = 0;  // where the well-formed run not yet appended begins
  std::size_t at = 0;
  while (true) {
    at += ascii_prefix(bytes.substr(at));
    if (at == bytes.size()) break;
    if (const auto scalar = front_scalar(bytes.substr(at))) {
      at += scalar->bytes.size();
      continue;
    }
    // For the bytes 61 FF 62, this appends the 61 before the bad byte, then the mark, and the next
    // run starts at index 2.
    out.append(bytes.substr(run, at - run));
    out += "\uFFFD";
    run = ++at;
  }
  out.append(bytes.substr(run));
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_lossy(out, bytes);
  return out;
}

std::string_view whole_front(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    const auto scalar = front_scalar(text.substr(end));
    const std::size_t length = scalar ? scalar->bytes.size() : 1;
    // A character that would cross the limit is left out whole: "a" followed by a two-byte
    // character, cut at 2, keeps only "a".
    if (end + length > max_bytes) break;
    end += length;
  }
  return text.substr(0, end);
}

std::string shortened(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // The mark comes on top of max_bytes, so a cut text can be up to three bytes longer than the
  // limit.
  return std::string(whole_front(text, max_bytes)).append(cut_mark);
}

}  // namespace qm::text
