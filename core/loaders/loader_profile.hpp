#pragma once
// A loader's version profile: the small version document that Fabric and Quilt are installed as,
// and the form in which a Forge or NeoForge installer's version document is read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/arguments.hpp"
#include "core/game/library.hpp"
#include "core/game/version.hpp"
#include "core/json/json.hpp"
#include "core/loaders/versions.hpp"

namespace qm::core {

struct LoaderProfile {
  std::string id;
  std::string inherits_from;  // the game version the profile builds on
  std::string main_class;
  std::optional<Arguments> arguments;
  std::vector<Library> libraries;  // Maven style: name, url, sha1, size
  std::optional<Logging> logging;

  bool operator==(const LoaderProfile&) const = default;
};

constexpr auto describe(json::Tag<LoaderProfile>) {
  return json::record<LoaderProfile>(
      "LoaderProfile", json::required("id", &LoaderProfile::id),
      json::required("inheritsFrom", &LoaderProfile::inherits_from),
      json::required("mainClass", &LoaderProfile::main_class), json::optional("arguments", &LoaderProfile::arguments),
      json::defaulted("libraries", &LoaderProfile::libraries), json::optional("logging", &LoaderProfile::logging));
}

// "fabric-loader-0.16.5-1.21.1": the kind word, the loader version, the game version.
std::string loader_profile_id(MetaLoader loader, std::string_view loader_version, std::string_view game_version);

// The saved form: pretty JSON, no line end after the last brace, "arguments" null when absent,
// "logging" only when present, only the modelled keys.
std::string loader_profile_json(const LoaderProfile& profile);

}  // namespace qm::core
