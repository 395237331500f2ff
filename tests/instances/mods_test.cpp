// Switching a mod never replaces a file that already holds the new name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/instances/mods.hpp"
#include "core/paths.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/links.hpp"

namespace {

using namespace qm::core;
namespace fs = std::filesystem;
using qm::test::TempDir;

// A set makes the result independent of directory order. Folders are included as well as files, so
// an unexpected extra entry of either sort would show.
std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(SetModEnabled, RefusesToRenameOntoAnExistingFileAndChangesNothing) {
  // Both directions are tried with the same argument, the name without the suffix. Enabling would
  // rename x.jar.disabled to x.jar, and disabling would do the reverse.
  const struct {
    bool enabled;
    std::string taken;  // the name the switch would rename onto
  } cases[] = {{true, "x.jar"}, {false, "x.jar.disabled"}};
  for (const auto& c : cases) {
    TempDir data;
    const fs::path mods = instance_mods_dir(data.path(), "pack");
    // The two copies differ in content, so the reads at the end reveal a replaced or swapped file
    // even when both names are still there.
    qm::test::write_file(mods / "x.jar", "enabled copy");
    qm::test::write_file(mods / "x.jar.disabled", "disabled copy");

    const auto switched = set_mod_enabled(data.path(), "pack", "x.jar", c.enabled);
    ASSERT_FALSE(switched) << c.taken;
    const auto* io = switched.error().get<err::Io>();
    ASSERT_NE(io, nullptr) << switched.error().message();
    // The error carries the name that was in the way, not the file that was to be moved, so the
    // message can tell the user which file to look at.
    EXPECT_EQ(io->path, mods / c.taken);
    EXPECT_EQ(io->error, std::errc::file_exists);
    EXPECT_NE(switched.error().message().find(c.taken), std::string::npos) << switched.error().message();
    EXPECT_EQ(files_in(mods), (std::set<std::string>{"x.jar", "x.jar.disabled"}));
    EXPECT_EQ(qm::test::read_file(mods / "x.jar"), "enabled copy");
    EXPECT_EQ(qm::test::read_file(mods / "x.jar.disabled"), "disabled copy");
  }
}

TEST(SetModEnabled, ADanglingLinkHoldingTheNewNameIsKept) {
  TempDir data;
  const fs::path mods = instance_mods_dir(data.path(), "pack");
  qm::test::write_file(mods / "x.jar.disabled", "mod");
  // The link's target does not exist, so a check that follows links would report the name as free,
  // and a rename could then replace the link. The name must count as taken because of the link
  // itself.
  qm::test::make_file_link(data / "nowhere.jar", mods / "x.jar");
  ASSERT_FALSE(set_mod_enabled(data.path(), "pack", "x.jar", true));
  EXPECT_TRUE(qm::test::is_link(mods / "x.jar"));
  EXPECT_EQ(qm::test::read_file(mods / "x.jar.disabled"), "mod");
}

TEST(ListMods, FoldersAndLinksToFoldersAreNoModsWhateverTheirNames) {
  TempDir data;
  const fs::path mods = instance_mods_dir(data.path(), "pack");
  fs::create_directories(mods / "folder.jar");
  qm::test::write_file(mods / "folder.jar" / "inside.jar", "not listed either");
  fs::create_directories(mods / "off.jar.disabled");
  fs::create_directory_symlink(mods / "folder.jar", mods / "link.jar");
  qm::test::write_file(mods / "real.jar", "12345");
  // A link to a regular file does count as a mod, unlike the link to a folder above, and is listed
  // with its target's size of 5 bytes.
  fs::create_symlink(mods / "real.jar", mods / "linked.jar");

  const auto listed = list_mods(data.path(), "pack");
  ASSERT_TRUE(listed) << listed.error().message();
  EXPECT_EQ(*listed, (std::vector<ModFile>{{"linked.jar", true, 5}, {"real.jar", true, 5}}));
}

// The refusal comes from the id rule, so it is the same error whether or not the folder exists,
// and not an empty list.
TEST(ListMods, TheSharedVanillaFolderHasNoMods) {
  TempDir data;
  const auto listed = list_mods(data.path(), "vanilla");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "invalid setting: bad instance id: vanilla");
}

}  // namespace
