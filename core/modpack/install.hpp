#pragma once
// Brings an instance's game folder in line with a verified manifest: the files downloaded with the
// player's on/off choice of optional ones kept, the files the previous install left and the new
// version drops removed unless the player changed them, then "modpack-files.json" and at last
// "instance.json". A failure leaves both files as they were.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/events.hpp"
#include "core/instances/instance.hpp"
#include "core/instances/mods.hpp"
#include "core/modpack/manifest/manifest.hpp"
#include "core/net/http.hpp"

namespace qm::core {


// The later of two entries for one target (names equal but for letter case included) is the one
// downloaded and recorded. At most `concurrency` downloads run at once, 0 counting as 1; each
// finished one sends "install" stage "files" on `events`.
std::expected<Instance, CoreError> install_modpack_files(const net::HttpClient& client,
                                                         const std::filesystem::path& data_dir,
                                                         std::string_view instance_id, const Manifest& manifest,
                                                         std::uint64_t concurrency, EventChannel& events);

// ManifestRejected reason of an instance bound to another modpack.
std::string other_modpack_reason(std::string_view held, std::string_view offered);

}  // namespace qm::core
