#pragma once
// The game's own version document for an install: current against the version manifest, or the
// saved copy as it is when the manifest cannot be fetched.
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"
#include "core/game/services.hpp"
#include "core/game/version.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// A manifest that does not list the id is UnknownVersion, and nothing saved is tried. A manifest
// that cannot be had is logged as "version manifest unavailable, trying saved JSON"; when the
// saved copy fails as well, the manifest's error is the result.
std::expected<VersionDetails, CoreError> game_version_document(const net::HttpClient& client,
                                                               const std::filesystem::path& data_dir,
                                                               std::string_view version_id,
                                                               const GameServices& services);

}  // namespace qm::core
