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

// Whether a replaced file must outlive a power loss once replace_file returns. The player's own
// files (an instance, the settings, a modpack's record, an install marker) are flushed: the
// temporary file before the rename and the folder after it. A file that is fetched or made again
// when it is missing or wrong is left to the system's cache.
enum class Durability { cached, flushed };

// Writes `bytes` to a fresh unique_temp_path of `target` and renames it over `target`, so readers see
// the old file or the new one, never a part. The parent folder is created when missing; on failure the
// temporary file is removed and `target` is untouched.
std::expected<void, CoreError> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                            Durability durability);

// Renames `from` over `to` as replace_file does (on Windows waiting out a reader for a moment); a
// failure is Io naming `to`.
std::expected<void, CoreError> rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// The path as UTF-8 text with the platform's own separators, as it is handed to other programs.
std::string path_text(const std::filesystem::path& path);

// Creates or replaces the file with exactly `bytes`, in place; a failure is Io with the file's path.
std::expected<void, CoreError> write_file_in_place(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and its missing parents; a failure is Io with the folder's path.
std::expected<void, CoreError> create_folders(const std::filesystem::path& folder);

}  // namespace qm::core
