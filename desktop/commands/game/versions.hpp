#pragma once
// The game versions that can be installed and the versions of a mod loader offered for one game
// version, asked of their services on every call.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/game/documents/manifest.hpp"
#include "core/json/json.hpp"
#include "core/loaders/versions.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

struct VersionListItem {
  std::string id;
  core::VersionType kind = core::VersionType::release;
  std::string release_time;  // as the manifest gives it

  bool operator==(const VersionListItem&) const = default;
};

constexpr auto describe(json::Tag<VersionListItem>) {
  return json::record<VersionListItem>("VersionListItem", json::required("id", &VersionListItem::id),
                                       json::required("kind", &VersionListItem::kind),
                                       json::required("releaseTime", &VersionListItem::release_time));
}

// The `loader` argument of loader_versions, named exactly so; other capitals are refused.
enum class LoaderFamily : std::uint8_t { fabric, quilt, neo_forge, forge };

constexpr auto describe(json::Tag<LoaderFamily>) {
  return json::enumeration<LoaderFamily>({{"fabric", LoaderFamily::fabric},
                                          {"quilt", LoaderFamily::quilt},
                                          {"neoForge", LoaderFamily::neo_forge},
                                          {"forge", LoaderFamily::forge}});
}

// The manifest's entries in its order: releases only, or every type with snapshots included.
CommandResult<std::vector<VersionListItem>> minecraft_versions(const AppState& state, bool include_snapshots);

// The service's list in its order; empty when the loader has no build for that game version.
CommandResult<std::vector<core::LoaderVersion>> loader_versions(const AppState& state, LoaderFamily loader,
                                                                const std::string& game_version);

// minecraft_versions, loader_versions.
std::vector<Command> version_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
