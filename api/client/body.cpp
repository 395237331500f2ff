/*
 * Copies a list of texts into a JSON array in the same order; an empty list gives an empty array,
 * not null.
 */
#include "api/client/body.hpp"

namespace qm::api {

json::Value text_list(const std::vector<std::string>& texts) {
  json::Array items;
  items.reserve(texts.size());
  for (const std::string& text : texts) items.emplace_back(text);
  return json::Value(std::move(items));
}

}  // namespace qm::api
