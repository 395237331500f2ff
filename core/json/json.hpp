#pragma once
// Reading a whole JSON text into a result, reading a result from a held value, and writing one
// as text or as a held value.
#include <string>
#include <string_view>

#include "core/json/record/containers.hpp"
#include "core/json/record/enum.hpp"
#include "core/json/record/kinds.hpp"
#include "core/json/record/record.hpp"
#include "core/json/record/untagged.hpp"
#include "core/json/value.hpp"

namespace qm::json {

// White space, one value of T, white space. An empty text fails with "EOF while parsing a value",
// more after the value with "trailing characters"; every error carries its position.
template <class T>
Result<T> read(std::string_view text) {
  Reader reader(text);
  T out{};
  if (auto done = Kind<T>::read(reader, out); !done)
    return std::unexpected(reader.placed(std::move(done).error()));
  QM_JSON_TRY(reader.finish());
  return out;
}

// T from a value already held: object keys are visited in the value's order and no error has a
// position.
template <class T>
Result<T> read_from(const Value& value) {
  T out{};
  QM_JSON_TRY(Kind<T>::convert(value, out));
  return out;
}

// T from JSON null, as for an answer without a body: "invalid type: null, expected ..." without a
// position, unless T accepts null.
template <class T>
Result<T> read_null() {
  return read_from<T>(Value());
}

template <class T>
void write(Writer& writer, const T& value) {
  Kind<T>::write(writer, value);
}

template <class T>
std::string to_json(const T& value, Style style = Style::compact) {
  Writer writer(style);
  Kind<T>::write(writer, value);
  return writer.take();
}

// The value to_json would write, held without a text between: objects sorted by key.
template <class T>
Value to_value(const T& value) {
  Writer writer = Writer::holding();
  Kind<T>::write(writer, value);
  return writer.take_value();
}

}  // namespace qm::json
