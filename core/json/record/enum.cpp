#include "core/json/record/enum.hpp"

#include <algorithm>

namespace qm::json {
namespace {

constexpr std::string_view expected_identifier = "variant identifier";
constexpr std::string_view expected_unit = "unit";

Result<std::size_t> variant_index(std::string_view name, std::span<const std::string_view> names) {
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::unexpected(unknown_variant(name, names));
  return static_cast<std::size_t>(it - names.begin());
}

Result<std::size_t> read_variant_name(Reader& reader, std::span<const std::string_view> names) {
  if (reader.peek() != '"') return std::unexpected(reader.mismatch(expected_identifier));
  auto name = reader.string();
  if (!name) return std::unexpected(std::move(name).error());
  auto index = variant_index(*name, names);
  if (!index) return std::unexpected(reader.placed(std::move(index).error()));
  return index;
}

// {"name": null}: the name, then the unit content, then the closing brace.
Result<std::size_t> read_variant_object(Reader& reader, std::span<const std::string_view> names) {
  QM_JSON_TRY(reader.enter());
  auto index = read_variant_name(reader, names);
  if (!index) return index;
  QM_JSON_TRY(reader.colon());
  if (reader.peek() != 'n') return std::unexpected(reader.mismatch(expected_unit));
  QM_JSON_TRY(reader.null());
  reader.leave();
  const int c = reader.peek();
  if (c == '}') {
    reader.take();
    return index;
  }
  return std::unexpected(reader.fault_after(c == Reader::end ? Fault::eof_object : Fault::expected_value));
}

}  // namespace

Result<std::size_t> read_variant(Reader& reader, std::span<const std::string_view> names) {
  switch (reader.peek()) {
    case '"': return read_variant_name(reader, names);
    case '{': return read_variant_object(reader, names);
    case Reader::end: return std::unexpected(reader.fault(Fault::eof_value));
    default: return std::unexpected(reader.fault(Fault::expected_value));
  }
}

Result<std::size_t> convert_variant(const Value& value, std::span<const std::string_view> names) {
  if (const auto* name = value.get<std::string>()) return variant_index(*name, names);
  const auto* object = value.get<Object>();
  if (!object) return std::unexpected(invalid_type(found_value(value), "string or map"));
  if (object->size() != 1) return std::unexpected(invalid_value(found_map, "map with a single key"));
  const Member& only = object->members().front();
  auto index = variant_index(only.key, names);
  if (!index) return index;
  if (!only.value.is_null()) return std::unexpected(invalid_type(found_value(only.value), expected_unit));
  return index;
}

}  // namespace qm::json
