#pragma once
// A direct write of a whole file, for the installer's files that are written in place.
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"

namespace qm::core {

// Creates or replaces the file with exactly `bytes`; a failure is Io with the file's path.
std::expected<void, CoreError> write_file_in_place(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and its missing parents; a failure is Io with the folder's path.
std::expected<void, CoreError> create_folders(const std::filesystem::path& folder);

}  // namespace qm::core
