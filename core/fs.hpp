#pragma once
// File operations shared by the core, each failure an Io error naming the path it concerns.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace qm::core {

// The whole file, or nullopt when it does not exist.
std::expected<std::optional<std::string>, CoreError> read_file_if_exists(const std::filesystem::path& path);

// "<target>.<16 random hex digits><suffix>" beside `target`, e.g.
// "instance.json.3f9c0a1be27d4c58.tmp": distinct for every call, so concurrent writers never share one.
std::filesystem::path unique_temp_path(const std::filesystem::path& target, std::string_view suffix = ".tmp");

// Writes `bytes` to a fresh unique_temp_path of `target` and renames it over `target`, so readers see
// the old file or the new one, never a part. The parent folder is created when missing; on failure the
// temporary file is removed and `target` is untouched.
std::expected<void, CoreError> replace_file(const std::filesystem::path& target, std::string_view bytes);

// The path as UTF-8 text with the platform's own separators, as it is handed to other programs.
std::string path_text(const std::filesystem::path& path);

// Creates or replaces the file with exactly `bytes`, in place; a failure is Io with the file's path.
std::expected<void, CoreError> write_file_in_place(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and its missing parents; a failure is Io with the folder's path.
std::expected<void, CoreError> create_folders(const std::filesystem::path& folder);

}  // namespace qm::core
