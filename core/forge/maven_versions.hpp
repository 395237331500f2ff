#pragma once
// The Forge and NeoForge version lists taken apart: which published versions belong to a game
// version, and in which order they are offered.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/loaders/versions.hpp"

namespace qm::core {

// The NeoForge repository's versions reply.
struct NeoForgeVersionList {
  std::vector<std::string> versions;  // every published version, oldest first

  bool operator==(const NeoForgeVersionList&) const = default;
};

constexpr auto describe(json::Tag<NeoForgeVersionList>) {
  return json::record<NeoForgeVersionList>("List", json::required("versions", &NeoForgeVersionList::versions));
}

// Every "<version>GAME-X</version>" entry gives X, unless X holds a further "-"; sorted highest
// first by forge_version_numbers, equal numbers in document order; all stable.
std::vector<LoaderVersion> forge_versions_from_metadata(std::string_view metadata, std::string_view game_version);

// The "."-separated components as unsigned numbers; one that is not a plain decimal number
// (an optional "+" allowed) or does not fit counts as 0.
std::vector<std::uint64_t> forge_version_numbers(std::string_view version);

// "21.1." for 1.21.1, "21.0." for 1.21, "26.1.0." for 26.1; nullopt for snapshot, pre-release and
// other shapes.
std::optional<std::string> neoforge_version_prefix(std::string_view game_version);

// The versions that begin with the prefix, last published first; stable when free of "-".
std::vector<LoaderVersion> neoforge_versions_with_prefix(const std::vector<std::string>& versions,
                                                         std::string_view prefix);

}  // namespace qm::core
