#pragma once
// Forge and NeoForge installed into the data folder the way their installer jar describes: the
// installer fetched from the loader's Maven repository, its libraries downloaded, its client
// processors run, and versions/<id>/<id>.json written with a ".installed" marker beside it.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "core/error.hpp"
#include "core/install/reporter.hpp"
#include "core/loaders/loader_profile.hpp"
#include "core/loaders/services.hpp"
#include "core/net/http.hpp"
#include "platform/system.hpp"

namespace qm::core {

struct ForgeInstall {
  std::filesystem::path data_dir{};
  std::string game_version{};
  MavenLoader loader = MavenLoader::forge;
  // As the loader's version list gives it: for Forge without the game version in front.
  std::string loader_version{};
  // Runs the processors; the caller provides it (normally ensure_java_runtime's for the game).
  std::filesystem::path java{};
  platform::Platform platform{};
  std::size_t parallel = 1;  // downloads at once; 0 counts as 1
};

// "forge-<game>-<version>" or "neoforge-<version>".
std::string forge_version_id(MavenLoader loader, std::string_view game_version, std::string_view loader_version);

// "net.minecraftforge:forge:<game>-<version>:installer" or "net.neoforged:neoforge:<version>:installer".
std::string forge_installer_coordinate(MavenLoader loader, std::string_view game_version,
                                       std::string_view loader_version);

// Blocking. An installed version (marker present, version document parses) is returned without
// any request or event. Otherwise the whole installation runs, sending "files" progress through
// the reporter and "processors" progress on its channel; the document and the marker are written
// only after every processor succeeded. A game version or loader version that is not one plain
// name fails before anything is fetched (UnknownVersion, UnsupportedLoader).
std::expected<LoaderProfile, CoreError> install_forge(const net::HttpClient& client, const LoaderServices& services,
                                                      const ForgeInstall& install, InstallReporter& reporter);

}  // namespace qm::core
