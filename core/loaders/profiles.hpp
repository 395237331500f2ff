#pragma once
// Fabric and Quilt installed as a version profile in versions/ID/ID.json: the saved copy while it
// names a SHA-1 for every library, otherwise fetched from the metadata service with every missing
// SHA-1 filled in from the library's repository, then saved.
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"
#include "core/loaders/loader_profile.hpp"
#include "core/loaders/services.hpp"
#include "core/loaders/versions.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// Both versions come from instance files or the UI and must each be one plain path component:
// otherwise UnknownVersion (the game version) or UnsupportedLoader "bad loader version <v>".
// A failure leaves the saved copy as it was.
std::expected<LoaderProfile, CoreError> install_loader_profile(const net::HttpClient& client,
                                                               const LoaderServices& services,
                                                               const std::filesystem::path& data_dir,
                                                               std::string_view game_version,
                                                               std::string_view loader_version, MetaLoader loader);

}  // namespace qm::core
