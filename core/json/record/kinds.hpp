#pragma once
// Field kinds: how one C++ type is read from the text, converted from a held value and written.
//
// A kind is a type with three static functions:
//   static Result<void> read(Reader&, T& out);          at the reader's place, positions in errors
//   static Result<void> convert(const Value&, T& out);  from a held value, no positions
//   static void write(Writer&, const T&);
// Kind<T> gives the kind of T: scalars here, optionals, lists and maps in containers.hpp; records,
// enums and untagged variants get theirs from a description beside the type (record.hpp, enum.hpp,
// untagged.hpp).
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/error.hpp"
#include "core/json/reader/reader.hpp"
#include "core/json/uuid.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace qm::json {

// Names the type whose description is looked up: `describe(Tag<T>)` beside T, found by ADL.
template <class T>
struct Tag {};

template <class T>
struct Kind;

namespace detail {

// Stops ordinary lookup here, so that `describe` is only ever found beside the described type.
template <class T>
void describe(Tag<T>) = delete;

template <class T>
using DescriptionOf = decltype(describe(Tag<T>{}));

// Each description names what it describes: a record, an enumeration or an untagged variant.
struct RecordCategory;
struct EnumCategory;
struct UntaggedCategory;

template <class T, class Category>
concept DescribedAs = requires { typename DescriptionOf<T>::category; } &&
                      std::same_as<typename DescriptionOf<T>::category, Category>;

template <class T>
constexpr auto description_of() {
  return describe(Tag<T>{});
}

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

Result<std::int64_t> fit_signed(const Number& number, std::int64_t min, std::int64_t max,
                                std::string_view name);
Result<std::uint64_t> fit_unsigned(const Number& number, std::uint64_t max, std::string_view name);
Result<Number> number_of(const Value& value, std::string_view name);

template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<I>) {
    switch (sizeof(I)) {
      case 1: return "i8";
      case 2: return "i16";
      case 4: return "i32";
      default: return "i64";
    }
  } else {
    switch (sizeof(I)) {
      case 1: return "u8";
      case 2: return "u16";
      case 4: return "u32";
      default: return "u64";
    }
  }
}

template <class I>
Result<I> fit_integer(const Number& number) {
  if constexpr (std::is_signed_v<I>) {
    auto fitted =
        fit_signed(number, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), integer_name<I>());
    if (!fitted) return std::unexpected(std::move(fitted).error());
    return static_cast<I>(*fitted);
  } else {
    auto fitted = fit_unsigned(number, std::numeric_limits<I>::max(), integer_name<I>());
    if (!fitted) return std::unexpected(std::move(fitted).error());
    return static_cast<I>(*fitted);
  }
}

}  // namespace detail

// Integers of every width; char is text, not a number, and has no kind.
template <class I>
  requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>)
struct Kind<I> {
  static Result<void> read(Reader& reader, I& out) {
    if (!Reader::starts_number(reader.peek()))
      return std::unexpected(reader.mismatch(detail::integer_name<I>()));
    if (reader.short_number(out)) return {};
    auto number = reader.number();
    if (!number) return std::unexpected(std::move(number).error());
    auto fitted = detail::fit_integer<I>(*number);
    if (!fitted) return std::unexpected(reader.placed(std::move(fitted).error()));
    out = *fitted;
    return {};
  }
  static Result<void> convert(const Value& value, I& out) {
    auto number = detail::number_of(value, detail::integer_name<I>());
    if (!number) return std::unexpected(std::move(number).error());
    auto fitted = detail::fit_integer<I>(*number);
    if (!fitted) return std::unexpected(std::move(fitted).error());
    out = *fitted;
    return {};
  }
  static void write(Writer& writer, I value) {
    if constexpr (std::is_signed_v<I>) {
      writer.integer(static_cast<std::int64_t>(value));
    } else {
      writer.integer(static_cast<std::uint64_t>(value));
    }
  }
};

template <>
struct Kind<double> {
  static Result<void> read(Reader& reader, double& out);
  static Result<void> convert(const Value& value, double& out);
  static void write(Writer& writer, double value) { writer.number(value); }
};

template <>
struct Kind<bool> {
  static Result<void> read(Reader& reader, bool& out);
  static Result<void> convert(const Value& value, bool& out);
  static void write(Writer& writer, bool value) { writer.boolean(value); }
};

inline constexpr std::string_view expected_string = "a string";

template <>
struct Kind<std::string> {
  static Result<void> read(Reader& reader, std::string& out) {
    if (reader.peek() != '"') return std::unexpected(reader.mismatch(expected_string));
    auto text = reader.string();
    if (!text) return std::unexpected(std::move(text).error());
    out.assign(*text);
    return {};
  }
  static Result<void> convert(const Value& value, std::string& out);
  static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

template <>
struct Kind<Uuid> {
  static Result<void> read(Reader& reader, Uuid& out);
  static Result<void> convert(const Value& value, Uuid& out);
  static void write(Writer& writer, const Uuid& value) { writer.string(value.to_string()); }
};

// Any JSON value, held with its objects in sorted order.
template <>
struct Kind<Value> {
  static Result<void> read(Reader& reader, Value& out) { return read_held(reader, out, KeyOrder::sorted); }
  static Result<void> convert(const Value& value, Value& out) {
    out = sorted(value);
    return {};
  }
  static void write(Writer& writer, const Value& value) { write_value(writer, value); }
};

// The result of an answer that carries nothing: only null reads.
struct Unit {
  friend bool operator==(Unit, Unit) = default;
};

template <>
struct Kind<Unit> {
  static Result<void> read(Reader& reader, Unit& out);
  static Result<void> convert(const Value& value, Unit& out);
  static void write(Writer& writer, Unit) { writer.null(); }
};

}  // namespace qm::json
