#pragma once
// The saved version document versions/ID/ID.json: kept current against a manifest entry, or read
// as it is when the manifest is out of reach.
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"
#include "core/game/documents/manifest.hpp"
#include "core/game/version.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// The saved copy when its SHA-1 equals the entry's (no request); otherwise the entry's URL is
// fetched, checked, parsed and saved byte for byte. An id that is not one plain folder name is
// UnknownVersion.
std::expected<VersionDetails, CoreError> fetch_version_details(const net::HttpClient& client,
                                                               const std::filesystem::path& data_dir,
                                                               const VersionEntry& entry);

// The saved copy without any check: Io (missing file included) or Json.
std::expected<VersionDetails, CoreError> read_saved_version_details(const std::filesystem::path& data_dir,
                                                                    std::string_view version_id);

}  // namespace qm::core
