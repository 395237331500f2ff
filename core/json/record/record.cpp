#include "core/json/record/record.hpp"

namespace qm::json {
namespace {

constexpr std::size_t no_field = static_cast<std::size_t>(-1);

std::size_t field_index(const RecordTable& table, std::string_view key) {
  if (table.multiplier == 0) {
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
      if (table.fields[i].key == key) return i;
    }
    return no_field;
  }
  const std::uint8_t slot = table.slots[(detail::key_mix(key) * table.multiplier) >> table.shift];
  if (slot != 0 && table.fields[slot - 1].key == key) return slot - 1;
  return no_field;
}

// At the end of the object form: the first absent required field fails, the others take their
// absent value.
Result<void> complete_absent(const RecordTable& table, std::uint64_t seen, void* record) {
  const std::size_t count = table.fields.size();
  if (seen == (count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1)) return {};
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    if (seen & (std::uint64_t{1} << i)) continue;
    const FieldOps& field = table.fields[i];
    if (field.presence == Presence::required) return std::unexpected(missing_field(field.key));
    field.fill_default(record);
  }
  return {};
}

Result<void> read_members(Reader& reader, const RecordTable& table, void* record) {
  std::uint64_t seen = 0;
  bool first = true;
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(first, key);
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) return complete_absent(table, seen, record);
    const std::size_t index = field_index(table, key);
    if (index == no_field) {
      QM_JSON_TRY(reader.colon());
      QM_JSON_TRY(reader.skip());
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) return std::unexpected(duplicate_field(key));
    seen |= bit;
    QM_JSON_TRY(reader.colon());
    QM_JSON_TRY(table.fields[index].read(reader, record));
  }
}

// An array form that ends early gives the rest of the fields their defaults, if they all have one.
Result<void> fill_short_array(const RecordTable& table, std::size_t from, void* record) {
  for (std::size_t i = from; i < table.fields.size(); ++i) {
    const FieldOps& field = table.fields[i];
    if (field.presence != Presence::defaulted) {
      return std::unexpected(invalid_length(i, struct_array_name(table.name, table.fields.size())));
    }
    field.fill_default(record);
  }
  return {};
}

Result<void> read_values(Reader& reader, const RecordTable& table, void* record) {
  bool first = true;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    auto more = reader.next_element(first);
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) return fill_short_array(table, i, record);
    QM_JSON_TRY(table.fields[i].read(reader, record));
  }
  return {};
}

Result<void> convert_members(const Object& object, const RecordTable& table, void* record) {
  std::uint64_t seen = 0;
  for (const Member& member : object.members()) {
    const std::size_t index = field_index(table, member.key);
    if (index == no_field) continue;
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) return std::unexpected(duplicate_field(member.key));
    seen |= bit;
    QM_JSON_TRY(table.fields[index].convert(member.value, record));
  }
  return complete_absent(table, seen, record);
}

Result<void> convert_values(const Array& items, const RecordTable& table, void* record) {
  const std::size_t count = std::min(items.size(), table.fields.size());
  for (std::size_t i = 0; i < count; ++i) QM_JSON_TRY(table.fields[i].convert(items[i], record));
  if (items.size() > table.fields.size()) {
    return std::unexpected(invalid_length(items.size(), "fewer elements in array"));
  }
  return fill_short_array(table, count, record);
}

}  // namespace

Result<void> read_record(Reader& reader, const RecordTable& table, void* record) {
  switch (reader.peek()) {
    case '{': return reader.in_object([&] { return read_members(reader, table, record); });
    case '[': return reader.in_list([&] { return read_values(reader, table, record); });
    default: return std::unexpected(reader.mismatch(struct_name(table.name)));
  }
}

Result<void> convert_record(const Value& value, const RecordTable& table, void* record) {
  if (const auto* object = value.get<Object>()) return convert_members(*object, table, record);
  if (const auto* items = value.get<Array>()) return convert_values(*items, table, record);
  return std::unexpected(invalid_type(found_value(value), struct_name(table.name)));
}

void write_record(Writer& writer, const RecordTable& table, const void* record) {
  writer.begin_object();
  for (const FieldOps& field : table.fields) {
    if (field.left_out(record)) continue;
    writer.key(field.key);
    field.write(writer, record);
  }
  writer.end_object();
}

}  // namespace qm::json
