#pragma once
// Small UTF-8 helpers for checks that count characters rather than bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm::text {

struct Scalar {
  char32_t value;
  std::string_view bytes;  // the encoded character
};

// The character at the front of `text`, or nullopt for an empty or malformed front.
std::optional<Scalar> front_scalar(std::string_view text);

// Counts characters; a malformed byte counts as one.
std::size_t count_scalars(std::string_view text);

// White space as Unicode defines it (the White_Space property).
bool is_whitespace(char32_t c);

// The text without Unicode white space at either end.
std::string_view trim_whitespace(std::string_view text);

bool contains_whitespace(std::string_view text);

// Whether every byte belongs to a well-formed character.
bool is_valid(std::string_view text);

// The text with each byte that starts no well-formed character replaced by U+FFFD.
std::string lossy(std::string_view bytes);
// As lossy, appended to `out`: each well-formed run goes in whole.
void append_lossy(std::string& out, std::string_view bytes);

// What marks a text cut short.
inline constexpr std::string_view cut_mark = "\u2026";

// The longest front of the text made of whole characters within `max_bytes`.
std::string_view whole_front(std::string_view text, std::size_t max_bytes);

// The text whole when it has at most `max_bytes`; otherwise its whole_front followed by cut_mark,
// so an error quoting outside text stays one short line.
std::string shortened(std::string_view text, std::size_t max_bytes);

}  // namespace qm::text
