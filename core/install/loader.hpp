#pragma once
// The two roads of a mod loader into an install: Fabric and Quilt as a version profile merged over
// the game's document before its files are fetched, Forge and NeoForge through their installer,
// which needs the game's Java runtime and so comes last.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>

#include "core/error.hpp"
#include "core/game/version.hpp"
#include "core/install/reporter.hpp"
#include "core/instances/loader.hpp"
#include "core/forge/forge.hpp"
#include "core/loaders/loader_profile.hpp"
#include "core/loaders/services.hpp"
#include "core/loaders/versions.hpp"
#include "core/net/http.hpp"

namespace qm::core {

std::optional<MetaLoader> profile_loader(const Loader& loader);
std::optional<MavenLoader> installer_loader(const Loader& loader);

// The game's document with the profile's main class, arguments, libraries and logging laid over it.
VersionDetails with_loader_profile(VersionDetails game, LoaderProfile profile);

// Fabric or Quilt: the profile fetched (or its saved copy) and merged; any other loader leaves the
// document as it is.
std::expected<VersionDetails, CoreError> merge_profile_loader(const net::HttpClient& client,
                                                              const LoaderServices& services,
                                                              const std::filesystem::path& data_dir,
                                                              VersionDetails game, const Loader& loader);

// Forge or NeoForge: installed (or recognised as installed) and merged; any other loader leaves
// the document as it is. `install` carries everything but the versions, which come from `game`
// and `loader`.
std::expected<VersionDetails, CoreError> merge_installer_loader(const net::HttpClient& client,
                                                                const LoaderServices& services, ForgeInstall install,
                                                                VersionDetails game, const Loader& loader,
                                                                InstallReporter& reporter);

}  // namespace qm::core
