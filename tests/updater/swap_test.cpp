/*
 * Checks the file operations of a portable update on real files in a temporary folder.
 * replace_executable writes the new build beside the running one, moves the running one aside and
 * then moves the new one in; move_file brings a file to its place even from another volume.
 * Failures are provoked by folders standing where files belong and by an injected rename function.
 * The failing cases check what is left on disk as well as the error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop/updater/files.hpp"
#include "desktop/updater/swap.hpp"
#include "tests/support/system_errors.hpp"
#include "tests/support/temp_dir.hpp"

using qm::desktop::replace_executable;
using qm::desktop::swap_paths;
using qm::desktop::SwapPaths;
using qm::test::read_file;
using qm::test::write_file;

namespace {

namespace fs = std::filesystem;

// The suffix is added after ".exe" and does not replace it. All three paths share one folder, so
// the renames between them stay on one volume.
TEST(PortableSwap, NamesTheNewAndOldBuildsAfterTheExecutable) {
  const SwapPaths paths = swap_paths("/apps/Quillmarsh/Quillmarsh.exe");
  EXPECT_EQ(paths.running, "/apps/Quillmarsh/Quillmarsh.exe");
  EXPECT_EQ(paths.new_build, "/apps/Quillmarsh/Quillmarsh.exe.new");
  EXPECT_EQ(paths.old_build, "/apps/Quillmarsh/Quillmarsh.exe.old");
}

// Each test starts with a running build and neither of the other two files. dir has to be declared
// before paths, which is initialised from it.
class PortableSwapInFolder : public ::testing::Test {
 protected:
  PortableSwapInFolder() { write_file(paths.running, "old build"); }

  qm::test::TempDir dir;
  const SwapPaths paths = swap_paths(dir / "Quillmarsh.exe");
};

TEST_F(PortableSwapInFolder, PutsTheNewBuildInPlaceAndTheRunningOneAside) {
  // Successive updates use the same name for the old build, so a file left there must not block
  // the next swap.
  write_file(paths.old_build, "leftover of an earlier update");
  ASSERT_TRUE(replace_executable(paths, "new build").has_value());
  EXPECT_EQ(read_file(paths.running), "new build");
  EXPECT_EQ(read_file(paths.old_build), "old build");
  EXPECT_FALSE(fs::exists(paths.new_build));
  // The new build arrives as bytes without permissions, so the swap itself has to make the file
  // executable.
  EXPECT_NE(fs::status(paths.running).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(PortableSwapInFolder, WhenTheRunningBuildCannotBeMovedAsideNothingChanges) {
  // A folder with content in the old build's place can neither be deleted nor renamed over.
  fs::create_directories(paths.old_build / "locked");
  const auto swapped = replace_executable(paths, "new build");
  ASSERT_FALSE(swapped.has_value());
  EXPECT_TRUE(swapped.error());
  EXPECT_EQ(read_file(paths.running), "old build");
  // A new build written before the failure must be removed again, so that the folder looks as it
  // did before the attempt.
  EXPECT_FALSE(fs::exists(paths.new_build));
  EXPECT_TRUE(fs::exists(paths.old_build / "locked"));
}

TEST_F(PortableSwapInFolder, WhenTheNewBuildCannotBeMovedInTheRunningOneGoesBack) {
  const auto refused = std::make_error_code(std::errc::permission_denied);
  std::vector<std::pair<fs::path, fs::path>> renames;
  // Records each call before deciding, so the size is 2 during the second call. Only that one is
  // refused; the first and third really rename, which lets the way back be checked on disk.
  const auto second_rename_fails = [&](const fs::path& from, const fs::path& to) {
    renames.emplace_back(from, to);
    return renames.size() == 2 ? refused : qm::desktop::rename_file(from, to);
  };
  const auto swapped = replace_executable(paths, "new build", second_rename_fails);
  // The caller gets the error of the refused rename, although the rename that restored the running
  // build succeeded after it.
  EXPECT_EQ(swapped, std::unexpected(refused));
  const std::vector<std::pair<fs::path, fs::path>> expected{
      {paths.running, paths.old_build}, {paths.new_build, paths.running}, {paths.old_build, paths.running}};
  EXPECT_EQ(renames, expected);
  EXPECT_EQ(read_file(paths.running), "old build");
  EXPECT_EQ(read_file(paths.new_build), "new build") << "left for the next start to delete";
  EXPECT_FALSE(fs::exists(paths.old_build));
}

TEST_F(PortableSwapInFolder, ANewBuildThatCannotBeWrittenStopsBeforeAnyRename) {
  // A folder at this path cannot be opened as a file, so writing the new build fails.
  fs::create_directories(paths.new_build);
  bool renamed = false;
  // This rename claims success without moving anything, so a call made by mistake would show in
  // the flag and not as another error.
  const auto swapped = replace_executable(paths, "new build", [&](const fs::path&, const fs::path&) {
    renamed = true;
    return std::error_code();
  });
  ASSERT_FALSE(swapped.has_value());
  EXPECT_EQ(swapped.error(), qm::test::folder_opened_as_file());
  EXPECT_FALSE(renamed);
  EXPECT_EQ(read_file(paths.running), "old build");
}

}  // namespace

namespace {

// Gives 0 for a path that cannot be examined. The result is only good for comparing two paths:
// different numbers mean that a rename between them cannot work.
dev_t device_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

TEST(MoveFile, RenamesOrCopiesAcrossVolumesAndKeepsTheSourceWhenNeitherWorks) {
  qm::test::TempDir dir;
  write_file(dir / "download", "new build");
  // move_file returns an error code, which is false on success.
  ASSERT_FALSE(qm::desktop::move_file(dir / "download", dir / "Quillmarsh.exe.new"));
  EXPECT_EQ(read_file(dir / "Quillmarsh.exe.new"), "new build");
  EXPECT_FALSE(fs::exists(dir / "download"));

  // The target's folder does not exist, so neither a rename nor a copy can succeed. The source
  // must survive, or the download would be lost.
  write_file(dir / "download", "kept");
  EXPECT_EQ(qm::desktop::move_file(dir / "download", dir / "missing" / "Quillmarsh.exe.new"),
            std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(read_file(dir / "download"), "kept");

  // A memory file system is another volume, where no rename reaches.
  const fs::path other_volume = "/dev/shm";
  // Skipping ends the test at this point; the checks above have already run on every system.
  if (!fs::is_directory(other_volume) || device_of(other_volume) == device_of(dir.path())) {
    GTEST_SKIP() << "no second volume to move across";
  }
  // /dev/shm is shared by the whole machine, so the file borrows the temporary folder's name to
  // keep test runs apart.
  const fs::path source = other_volume / ("quillmarsh-move-" + dir.path().filename().string());
  write_file(source, "from another volume");
  const auto error = qm::desktop::move_file(source, dir / "Quillmarsh.exe.new");
  std::error_code ignored;
  // remove answers true only if it deleted something, so this one call tells whether the move left
  // its source behind and also tidies up. It comes before the expectations so that the shared
  // folder is cleared whatever they find.
  const bool source_left = fs::remove(source, ignored);
  EXPECT_FALSE(error) << error.message();
  EXPECT_FALSE(source_left);
  EXPECT_EQ(read_file(dir / "Quillmarsh.exe.new"), "from another volume");
}

}  // namespace
