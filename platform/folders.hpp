#pragma once
// The current user's folders as the system names them, and where the launcher itself lies.
#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

namespace qm::platform {

// Each is absent when the system cannot tell it.
std::optional<std::filesystem::path> home_dir();
// Windows: the roaming application-data folder; Linux: $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> roaming_data_dir();
// Windows: the local application-data folder; Linux: $XDG_CACHE_HOME, else ~/.cache.
std::optional<std::filesystem::path> local_data_dir();

// The running executable's file.
std::expected<std::filesystem::path, std::error_code> executable_path();

}  // namespace qm::platform
