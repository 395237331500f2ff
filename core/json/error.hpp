#pragma once
// The JSON layer's failure value and every message text it produces.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qm::json {

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;

  friend bool operator==(const Position&, const Position&) = default;
};

class Error {
 public:
  explicit Error(std::string text, std::optional<Position> where = std::nullopt)
      : text_(std::move(text)), where_(where) {}

  const std::string& text() const { return text_; }
  const std::optional<Position>& position() const { return where_; }
  bool positioned() const { return where_.has_value(); }
  void set_position(Position where) { where_ = where; }

  // "<text> at line L column C" when the position is known, else the text alone.
  std::string to_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string text_;
  std::optional<Position> where_;
};

template <class T>
using Result = std::expected<T, Error>;

// Faults of the JSON text itself.
enum class Fault : std::uint8_t {
  eof_value,
  eof_list,
  eof_object,
  eof_string,
  expected_colon,
  expected_list_comma_or_end,
  expected_object_comma_or_end,
  expected_ident,
  expected_value,
  trailing_comma,
  trailing_characters,
  key_must_be_string,
  control_character,
  invalid_number,
  number_out_of_range,
  invalid_escape,
  end_of_hex_escape,
  invalid_code_point,
  lone_surrogate,
  recursion_limit,
};

std::string_view fault_text(Fault fault);

// Texts for a value that does not fit what the reader expects; they carry no position yet.
Error invalid_type(std::string_view found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error unknown_variant(std::string_view name, std::span<const std::string_view> variants);
Error no_matching_variant(std::string_view enum_name);
Error uuid_failure(std::string_view reason);

// Text taken from the JSON into a message (a string value, a variant name) is cut to its first this
// many bytes, at a UTF-8 boundary, and "…" marks the cut.
inline constexpr std::size_t quoted_text_bytes = 64;

// How a value found in the text is named inside "invalid type" and "invalid value".
std::string found_bool(bool value);
std::string found_integer(std::uint64_t value);
std::string found_integer(std::int64_t value);
std::string found_float(double value);
std::string found_string(std::string_view text);
inline constexpr std::string_view found_null = "null";
inline constexpr std::string_view found_map = "map";
inline constexpr std::string_view found_sequence = "sequence";

// "struct Name" and "struct Name with N elements", the names of a record's reader.
std::string struct_name(std::string_view record);
std::string struct_array_name(std::string_view record, std::size_t fields);

}  // namespace qm::json

// Returns the error of a std::expected<void, Error> expression from the enclosing function.
#define QM_JSON_TRY(expr)                                         \
  do {                                                            \
    if (auto qm_json_result_ = (expr); !qm_json_result_)          \
      return std::unexpected(std::move(qm_json_result_).error()); \
  } while (false)
