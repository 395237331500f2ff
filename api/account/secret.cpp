/*
 * Reads passwords and codes from JSON without letting a rejected value leak into the error text.
 * The streaming path first holds the whole value and then uses the same conversion, so both give
 * the same refusal.
 */
#include "api/account/secret.hpp"

#include <type_traits>
#include <variant>

namespace qm::json {

namespace {

constexpr std::string_view expected_secret = "a string";

// "integer", "map", ...: the found value's type without its content.
std::string_view type_of(const Value& value) {
  // Each type is probed in turn and a string is what remains; convert asks only about values that
  // are not strings.
  if (value.is_null()) return found_null;
  if (value.get<bool>()) return "boolean";
  if (value.get<std::uint64_t>() || value.get<std::int64_t>()) return "integer";
  if (value.get<double>()) return "floating point";
  if (value.get<Array>()) return found_sequence;
  if (value.get<Object>()) return found_map;
  return "string";
}

}  // namespace

Result<void> Kind<api::Secret>::read(Reader& reader, api::Secret& out) {
  Value held;
  QM_JSON_TRY(read_held(reader, held));
  return convert(held, out);
}

Result<void> Kind<api::Secret>::convert(const Value& value, api::Secret& out) {
  const auto* text = value.get<std::string>();
  // A code sent as the number 123456 is reported as "integer", without its digits.
  if (!text) return std::unexpected(invalid_type(type_of(value), expected_secret));
  out.text = *text;
  return {};
}

}  // namespace qm::json
