/*
 * Builds an Outgoing from an optional JSON value; without one, both body and content type stay
 * empty.
 */
#include "api/client/request.hpp"

namespace qm::api {

Outgoing json_outgoing(Method method, std::string path, const std::optional<json::Value>& body) {
  Outgoing outgoing{method, std::move(path), std::nullopt, {}};
  if (body) {
    outgoing.body = json::to_text(json::sorted(*body));
    outgoing.content_type = "application/json";
  }
  return outgoing;
}

}  // namespace qm::api
