#pragma once
// Kinds of optionals, lists and text-keyed maps, built on the kind of their elements.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/record/kinds.hpp"

namespace qm::json {

template <class T>
struct Kind<std::optional<T>> {
  static Result<void> read(Reader& reader, std::optional<T>& out) {
    if (reader.peek() == 'n') {
      out.reset();
      return reader.null();
    }
    return Kind<T>::read(reader, out.emplace());
  }
  static Result<void> convert(const Value& value, std::optional<T>& out) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    return Kind<T>::convert(value, out.emplace());
  }
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value) {
      Kind<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

inline constexpr std::string_view expected_sequence = "a sequence";
inline constexpr std::string_view expected_map = "a map";

template <class T>
struct Kind<std::vector<T>> {
  static Result<void> read(Reader& reader, std::vector<T>& out) {
    out.clear();
    if (reader.peek() != '[') return std::unexpected(reader.mismatch(expected_sequence));
    return reader.each_element([&] { return Kind<T>::read(reader, out.emplace_back()); });
  }
  static Result<void> convert(const Value& value, std::vector<T>& out) {
    out.clear();
    const auto* items = value.get<Array>();
    if (!items) return std::unexpected(invalid_type(found_value(value), expected_sequence));
    out.reserve(items->size());
    for (const Value& item : *items) QM_JSON_TRY(Kind<T>::convert(item, out.emplace_back()));
    return {};
  }
  static void write(Writer& writer, const std::vector<T>& value) {
    writer.begin_array();
    for (const T& item : value) Kind<T>::write(writer, item);
    writer.end_array();
  }
};

// A text-keyed map: a repeated key keeps the later value; written in the map's key order.
template <class T, class Compare>
struct Kind<std::map<std::string, T, Compare>> {
  using Map = std::map<std::string, T, Compare>;

  static Result<void> read(Reader& reader, Map& out) {
    out.clear();
    if (reader.peek() != '{') return std::unexpected(reader.mismatch(expected_map));
    return reader.each_member([&](std::string_view key) { return Kind<T>::read(reader, fresh_slot(out, key)); });
  }
  static Result<void> convert(const Value& value, Map& out) {
    out.clear();
    const auto* object = value.get<Object>();
    if (!object) return std::unexpected(invalid_type(found_value(value), expected_map));
    for (const Member& member : object->members()) {
      QM_JSON_TRY(Kind<T>::convert(member.value, fresh_slot(out, member.key)));
    }
    return {};
  }
  static void write(Writer& writer, const Map& value) {
    writer.begin_object();
    for (const auto& [key, item] : value) {
      writer.key(key);
      Kind<T>::write(writer, item);
    }
    writer.end_object();
  }

 private:
  static T& fresh_slot(Map& map, std::string_view key) {
    auto [it, inserted] = map.try_emplace(std::string(key));
    if (!inserted) it->second = T{};
    return it->second;
  }
};

}  // namespace qm::json
