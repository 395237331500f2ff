/*
 * Fetches the game's version list and a loader's version list over the shared HTTP client and
 * offers both to the page as commands. Each command lambda calls a free function, which asks a
 * core fetcher and lets from_core turn a core failure into a command error. The game list is
 * filtered and cut down to what the page shows, while the loader list goes through as fetched.
 */
#include "desktop/commands/game/versions.hpp"

#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

namespace {

bool listed(const core::VersionEntry& entry, bool include_snapshots) {
  return include_snapshots || entry.type == core::VersionType::release;
}

// Two fetchers serve four families: Fabric and Quilt share one, NeoForge and Forge the other, and
// a tag picks the loader. The error stays a CoreError here, so loader_versions converts it in a
// single place.
std::expected<std::vector<core::LoaderVersion>, core::CoreError> fetch_for_family(const AppState& state,
                                                                                  LoaderFamily loader,
                                                                                  const std::string& game_version) {
  const auto& services = state.services.loaders;
  switch (loader) {
    case LoaderFamily::fabric:
      return core::fetch_loader_versions(state.http, services, game_version, core::MetaLoader::fabric);
    case LoaderFamily::quilt:
      return core::fetch_loader_versions(state.http, services, game_version, core::MetaLoader::quilt);
    case LoaderFamily::neo_forge:
      return core::fetch_forge_versions(state.http, services, game_version, core::MavenLoader::neoforge);
    // Forge breaks out to the return below, which also gives the function a result for a value
    // outside the four names. Without a default label, a compiler that checks enum switches can
    // point at a family added later.
    case LoaderFamily::forge:
      break;
  }
  return core::fetch_forge_versions(state.http, services, game_version, core::MavenLoader::forge);
}

}  // namespace

CommandResult<std::vector<VersionListItem>> minecraft_versions(const AppState& state, bool include_snapshots) {
  auto manifest = from_core(core::fetch_version_manifest(state.http, state.services.game));
  if (!manifest) return std::unexpected(std::move(manifest).error());
  std::vector<VersionListItem> items;
  for (auto& entry : manifest->versions) {
    if (!listed(entry, include_snapshots)) continue;
    // The manifest is local and ends with this call, so its strings are moved out instead of
    // copied.
    items.push_back(VersionListItem{std::move(entry.id), entry.type, std::move(entry.release_time)});
  }
  return items;
}

CommandResult<std::vector<core::LoaderVersion>> loader_versions(const AppState& state, LoaderFamily loader,
                                                                const std::string& game_version) {
  return from_core(fetch_for_family(state, loader, game_version));
}

std::vector<Command> version_commands(const std::shared_ptr<AppState>& state) {
  return {
      command("minecraft_versions", Runs::on_pool,
              [state](const CommandEnv&, bool include_snapshots) { return minecraft_versions(*state, include_snapshots); },
              arg<bool>("includeSnapshots")),
      command("loader_versions", Runs::on_pool,
              [state](const CommandEnv&, LoaderFamily loader, const std::string& game_version) {
                return loader_versions(*state, loader, game_version);
              },
              arg<LoaderFamily>("loader"), arg<std::string>("gameVersion")),
  };
}

}  // namespace qm::desktop
