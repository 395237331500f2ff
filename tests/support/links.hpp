#pragma once
// Symbolic links that tests make and look for. std::filesystem of mingw makes none and sees none,
// so on Windows they are made through CreateSymbolicLinkW and seen through the platform.
#include <filesystem>

namespace qm::test {

// Why a test that needs links does not run where none are made.
inline constexpr const char* no_links_here =
    "this system makes no symbolic links (Wine 8 reports success and makes none, and refuses junctions)";
// Why a test of the link rules of runtime archives does not run where those runtimes hold none.
inline constexpr const char* no_runtime_links_here = "this system's runtimes hold no links";

// False when the system made no link although it reported none failed; aborts the test binary when
// the link is refused.
[[nodiscard]] bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link);
[[nodiscard]] bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

// True for a symbolic link itself, whether or not what it names exists.
bool is_link(const std::filesystem::path& path);

}  // namespace qm::test
