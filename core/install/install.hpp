#pragma once
// The install pipeline: everything one game version with its loader needs to start, brought into
// the data folder with staged "install" events ("metadata", "files", "natives", "java",
// "processors", "done", as far as they apply). Files already present with their digests are kept,
// so a second run fetches only the version manifest.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"
#include "core/events.hpp"
#include "core/game/version.hpp"
#include "core/instances/loader.hpp"
#include "core/install/services.hpp"
#include "core/net/http.hpp"
#include "platform/system.hpp"

namespace qm::core {

struct InstalledVersion {
  VersionDetails version;      // the game's document with the loader's profile merged over it
  std::filesystem::path java;  // the Java executable of the document's major version
};

// Blocking. The version comes from the manifest, or from its saved document when the manifest
// cannot be had; an id the manifest does not list is UnknownVersion. `parallel` 0 counts as 1.
// The first failing step ends the install with its error; files finished by then stay.
std::expected<InstalledVersion, CoreError> install_version(const net::HttpClient& client,
                                                           const std::filesystem::path& data_dir,
                                                           std::string_view version_id, const Loader& loader,
                                                           std::size_t parallel, const platform::Platform& platform,
                                                           EventChannel& channel, const Services& services);

}  // namespace qm::core
