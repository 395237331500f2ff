#pragma once
// A downloaded build made runnable.
#include <filesystem>

namespace qm::desktop {

// Lets the file be run by its owner too; on Windows this changes nothing that matters.
void allow_running(const std::filesystem::path& path);

}  // namespace qm::desktop
