#pragma once
// A new instance for a verified manifest, bound to its modpack, and the name it takes when a game
// server's name is the only one at hand.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/instances/instance.hpp"
#include "core/modpack/manifest/manifest.hpp"

namespace qm::core {

// The loader is checked before anything is created. The instance takes the manifest's game
// version and loader, then the reference {modpack, version}; should that last write fail, the
// instance stays without a reference.
std::expected<Instance, CoreError> create_modpack_instance(const std::filesystem::path& data_dir,
                                                           std::string_view name, const Manifest& manifest);

// The server's name trimmed and cut to the longest instance name; the trimmed slug, cut the same
// way, when the name is blank.
std::string modpack_instance_name(std::string_view server_name, std::string_view server_slug);

}  // namespace qm::core
