/*
 * Hands each piece to json::write. The argument-list and rules functions emit their key first, so
 * they belong inside an open object, while the others write a bare value and leave any key to the
 * caller.
 */
#include "core/game/writers.hpp"

#include "core/json/json.hpp"

namespace qm::core {

void serialize_argument_list(json::Writer& writer, std::string_view key, const std::vector<Argument>& arguments) {
  writer.key(key);
  json::write(writer, arguments);
}

void serialize_rules(json::Writer& writer, const std::vector<Rule>& rules) {
  writer.key("rules");
  json::write(writer, rules);
}

void serialize_artifact(json::Writer& writer, const Artifact& artifact) { json::write(writer, artifact); }

void serialize_arguments(json::Writer& writer, const std::optional<Arguments>& arguments) {
  json::write(writer, arguments);
}

void serialize_library(json::Writer& writer, const Library& library) { json::write(writer, library); }

void serialize_logging(json::Writer& writer, const Logging& logging) { json::write(writer, logging); }

}  // namespace qm::core
