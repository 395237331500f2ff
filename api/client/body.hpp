#pragma once
// Request bodies built as JSON object values; they go out with their keys in byte order.
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace qm::api {

// The value, or JSON null when there is none.
template <class T>
json::Value or_null(const std::optional<T>& value) {
  return value ? json::Value(*value) : json::Value();
}

// Inserts the key only when there is a value: never null.
template <class T>
void insert_present(json::Object& body, std::string key, const std::optional<T>& value) {
  if (value) body.insert(std::move(key), json::Value(*value));
}

json::Value text_list(const std::vector<std::string>& texts);

}  // namespace qm::api
