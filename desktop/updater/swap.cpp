/*
 * Replaces the running executable with a new build by two renames. The new build is placed first,
 * when a failure has not yet touched the running file, then running goes to old_build and
 * new_build to running. Renaming is passed in as a function, and both overloads end in the one
 * that takes a PlaceNewBuild.
 */
#include "desktop/updater/swap.hpp"

#include "desktop/updater/files.hpp"
#include "platform/file.hpp"

namespace qm::desktop {

namespace {

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

SwapPaths swap_paths(const std::filesystem::path& running) {
  auto new_build = running;
  auto old_build = running;
  // replace_extension swaps only the last extension: X.exe loses ".exe" and gains ".exe.new".
  new_build.replace_extension("exe.new");
  old_build.replace_extension("exe.old");
  return SwapPaths{running, std::move(new_build), std::move(old_build)};
}

std::error_code rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return platform::replace_path(from, to);
}

std::expected<void, std::error_code> replace_executable(const SwapPaths& paths, std::string_view new_build,
                                                        const RenameFile& rename) {
  return replace_executable(
      paths, [&](const std::filesystem::path& at) { return platform::write_whole_file(at, new_build); }, rename);
}

std::expected<void, std::error_code> replace_executable(const SwapPaths& paths, const PlaceNewBuild& place,
                                                        const RenameFile& rename) {
  if (const auto placed = place(paths.new_build)) return std::unexpected(placed);
  allow_running(paths.new_build);
  // A leftover of an earlier update would stand in the way of the rename; one still locked makes
  // that rename fail, which is handled below.
  remove_quietly(paths.old_build);
  if (const auto moved_aside = rename(paths.running, paths.old_build)) {
    remove_quietly(paths.new_build);
    return std::unexpected(moved_aside);
  }
  if (const auto moved_in = rename(paths.new_build, paths.running)) {
    // Puts the old build back; the caller gets the error of the move in, whatever this rename
    // returns.
    rename(paths.old_build, paths.running);
    return std::unexpected(moved_in);
  }
  // old_build stays on disk, as Windows lets a running executable be renamed but not deleted.
  return {};
}

}  // namespace qm::desktop
