#pragma once
// A text the user typed that must never be repeated: a password or a one-time code.
#include <string>

#include "core/json/json.hpp"

namespace qm::api {

struct Secret {
  std::string text;
};

}  // namespace qm::api

namespace qm::json {

// Read like a string, but a value of another type is named by its type alone, so that a code sent
// as a number never appears in the refusal.
template <>
struct Kind<api::Secret> {
  static Result<void> read(Reader& reader, api::Secret& out);
  static Result<void> convert(const Value& value, api::Secret& out);
};

}  // namespace qm::json
