#pragma once
// Symbolic links that tests make and look for. std::filesystem of mingw makes none and sees none,
// so on Windows these go through CreateSymbolicLinkW and the reparse-point attribute.
#include <filesystem>

namespace qm::test {

// Aborts the test binary when the link cannot be made.
void make_file_link(const std::filesystem::path& target, const std::filesystem::path& link);
void make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

// True for a symbolic link itself, whether or not what it names exists.
bool is_link(const std::filesystem::path& path);

}  // namespace qm::test
