#pragma once
// A downloaded build moved into place and made runnable.
#include <filesystem>
#include <system_error>

namespace qm::desktop {

// Renames the file, or copies it where a rename cannot go (another volume); the rename's error when
// neither works.
std::error_code move_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Lets the file be run by its owner too; on Windows this changes nothing that matters.
void allow_running(const std::filesystem::path& path);

}  // namespace qm::desktop
