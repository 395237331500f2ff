#pragma once
// The portable update's swap of the running executable: the new build is written beside it, the
// running one moved aside, the new one moved into its place, and every failed step undone so that
// a working build stays at the executable's path.
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace qm::desktop {

// For the executable X.exe: X.exe.new for the downloaded build, X.exe.old for the one it replaces.
// The next start deletes both.
struct SwapPaths {
  std::filesystem::path running;
  std::filesystem::path new_build;
  std::filesystem::path old_build;
};

SwapPaths swap_paths(const std::filesystem::path& running);

using RenameFile =
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;

std::error_code rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Fails with the first step's error that could not be undone: writing the new build, moving the
// running build aside (the new build's file is then deleted) or moving the new build into place
// (the running build is then moved back and the new build's file stays).
std::expected<void, std::error_code> replace_executable(const SwapPaths& paths, std::string_view new_build,
                                                        const RenameFile& rename = rename_file);

// Puts the new build's file at `new_build`; an empty code on success.
using PlaceNewBuild = std::function<std::error_code(const std::filesystem::path& new_build)>;

// The same swap for a new build that is already a file on disk: `place` moves it to its path.
std::expected<void, std::error_code> replace_executable(const SwapPaths& paths, const PlaceNewBuild& place,
                                                        const RenameFile& rename = rename_file);

}  // namespace qm::desktop
