#pragma once
// Request bodies built as JSON object values; they go out with their keys in byte order.
#include <optional>
#include <string>
#include <utility>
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

// A described record as a request body: the keys its description writes, sent in byte order.
template <class T>
json::Value record_body(const T& record) {
  return json::to_value(record);
}

}  // namespace qm::api
