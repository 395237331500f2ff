#pragma once
// Writing a downloaded build to disk, with the system's reason when that fails.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace qm::desktop {

// Creates the file or replaces its content; an empty code on success.
std::error_code write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

// Renames the file, or copies it where a rename cannot go (another volume); the rename's error when
// neither works.
std::error_code move_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Lets the file be run by its owner too; on Windows this changes nothing that matters.
void allow_running(const std::filesystem::path& path);

}  // namespace qm::desktop
