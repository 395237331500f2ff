#pragma once
// The version-document pieces of a stored loader profile, written in the pretty form so that the
// readers give back the same records: keys in declaration order, maps in byte order of their keys,
// absent optional members as null (the loader-style url, sha1 and size of a library left out).
#include <optional>
#include <string_view>
#include <vector>

#include "core/game/arguments.hpp"
#include "core/game/library.hpp"
#include "core/game/rules.hpp"
#include "core/game/version.hpp"
#include "core/json/writer.hpp"

namespace qm::core {

// The key ("game" or "jvm") and its list.
void serialize_argument_list(json::Writer& writer, std::string_view key, const std::vector<Argument>& arguments);
// The key "rules" and its list; every rule with all of action, os and features.
void serialize_rules(json::Writer& writer, const std::vector<Rule>& rules);
// One artifact as a value; "path" is null when absent.
void serialize_artifact(json::Writer& writer, const Artifact& artifact);

// The value of a profile's "arguments": null, or both lists.
void serialize_arguments(json::Writer& writer, const std::optional<Arguments>& arguments);
// One library as a value.
void serialize_library(json::Writer& writer, const Library& library);
// A "logging" block as a value; a block without a client configuration is "{}".
void serialize_logging(json::Writer& writer, const Logging& logging);

}  // namespace qm::core
