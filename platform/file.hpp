#pragma once
// Opening a file by its path in the system's own characters, so names outside ASCII work on
// Windows too, where the narrow C calls take the ANSI code page.
#include <cstdio>
#include <filesystem>

namespace qm::platform {

// std::fopen's modes, "x" included (creation only, failing with EEXIST when the file is there);
// null with errno set on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

}  // namespace qm::platform
