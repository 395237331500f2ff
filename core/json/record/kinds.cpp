#include "core/json/record/kinds.hpp"

namespace qm::json {
namespace detail {

Result<std::int64_t> fit_signed(const Number& number, std::int64_t min, std::int64_t max,
                                std::string_view name) {
  if (const auto* u = std::get_if<std::uint64_t>(&number)) {
    if (*u > static_cast<std::uint64_t>(max)) return std::unexpected(invalid_value(found_integer(*u), name));
    return static_cast<std::int64_t>(*u);
  }
  if (const auto* i = std::get_if<std::int64_t>(&number)) {
    if (*i < min) return std::unexpected(invalid_value(found_integer(*i), name));
    return *i;
  }
  return std::unexpected(invalid_type(found_float(std::get<double>(number)), name));
}

Result<std::uint64_t> fit_unsigned(const Number& number, std::uint64_t max, std::string_view name) {
  if (const auto* u = std::get_if<std::uint64_t>(&number)) {
    if (*u > max) return std::unexpected(invalid_value(found_integer(*u), name));
    return *u;
  }
  if (const auto* i = std::get_if<std::int64_t>(&number))
    return std::unexpected(invalid_value(found_integer(*i), name));
  return std::unexpected(invalid_type(found_float(std::get<double>(number)), name));
}

Result<Number> number_of(const Value& value, std::string_view name) {
  if (const auto* u = value.get<std::uint64_t>()) return Number{*u};
  if (const auto* i = value.get<std::int64_t>()) return Number{*i};
  if (const auto* d = value.get<double>()) return Number{*d};
  return std::unexpected(invalid_type(found_value(value), name));
}

}  // namespace detail

namespace {

constexpr std::string_view expected_f64 = "f64";
constexpr std::string_view expected_bool = "a boolean";
constexpr std::string_view expected_uuid = "a formatted UUID string";
constexpr std::string_view expected_unit = "unit";

double as_double(const Number& number) {
  return std::visit([](auto n) { return static_cast<double>(n); }, number);
}

Result<void> parse_uuid(std::string_view text, Uuid& out) {
  auto parsed = Uuid::parse(text);
  if (!parsed) return std::unexpected(uuid_failure(parsed.error()));
  out = *parsed;
  return {};
}

}  // namespace

Result<void> Kind<double>::read(Reader& reader, double& out) {
  if (!Reader::starts_number(reader.peek())) return std::unexpected(reader.mismatch(expected_f64));
  if (reader.short_number(out)) return {};
  auto number = reader.number();
  if (!number) return std::unexpected(std::move(number).error());
  out = as_double(*number);
  return {};
}

Result<void> Kind<double>::convert(const Value& value, double& out) {
  auto number = detail::number_of(value, expected_f64);
  if (!number) return std::unexpected(std::move(number).error());
  out = as_double(*number);
  return {};
}

Result<void> Kind<bool>::read(Reader& reader, bool& out) {
  const int c = reader.peek();
  if (c != 't' && c != 'f') return std::unexpected(reader.mismatch(expected_bool));
  auto value = reader.boolean();
  if (!value) return std::unexpected(std::move(value).error());
  out = *value;
  return {};
}

Result<void> Kind<bool>::convert(const Value& value, bool& out) {
  const auto* b = value.get<bool>();
  if (!b) return std::unexpected(invalid_type(found_value(value), expected_bool));
  out = *b;
  return {};
}

Result<void> Kind<std::string>::convert(const Value& value, std::string& out) {
  const auto* text = value.get<std::string>();
  if (!text) return std::unexpected(invalid_type(found_value(value), expected_string));
  out = *text;
  return {};
}

Result<void> Kind<Uuid>::read(Reader& reader, Uuid& out) {
  if (reader.peek() != '"') return std::unexpected(reader.mismatch(expected_uuid));
  auto text = reader.string();
  if (!text) return std::unexpected(std::move(text).error());
  auto parsed = parse_uuid(*text, out);
  if (!parsed) return std::unexpected(reader.placed(std::move(parsed).error()));
  return {};
}

Result<void> Kind<Uuid>::convert(const Value& value, Uuid& out) {
  const auto* text = value.get<std::string>();
  if (!text) return std::unexpected(invalid_type(found_value(value), expected_uuid));
  return parse_uuid(*text, out);
}

Result<void> Kind<Unit>::read(Reader& reader, Unit&) {
  if (reader.peek() != 'n') return std::unexpected(reader.mismatch(expected_unit));
  return reader.null();
}

Result<void> Kind<Unit>::convert(const Value& value, Unit&) {
  if (!value.is_null()) return std::unexpected(invalid_type(found_value(value), expected_unit));
  return {};
}

}  // namespace qm::json
