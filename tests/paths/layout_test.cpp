/*
 * Checks where files and folders sit below the data folder, and which names are refused before
 * they become part of a path. The tests compare path values and create nothing on disk. One table
 * of bad names serves the component check, the version functions and instance_dir, so all of them
 * must refuse the same escapes, though they report them differently.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/paths.hpp"

namespace fs = std::filesystem;
namespace core = qm::core;
namespace err = qm::core::err;

namespace {

const fs::path data_dir = "/home/u/.local/share/quillmarsh";

// Names that would leave the data folder, or open something else, when used as one component.
const std::string_view bad_components[] = {
    "",         ".",       "..",      "/",      "/etc",    "a/b",     "a\\b",   "..\\x",
    "\\\\srv",  "C:",      "C:x",     "x:y",    "D:\\w",   std::string_view("a\0b", 3),
};

// "." and ".." are refused, but "..." and ".installed" are ordinary names. Backslash and colon are
// refused on Linux too, because on Windows they separate folders or name a drive. The entry with a
// NUL has an explicit length, since without it the text would end at "a", a valid name.
TEST(PathChecks, ComponentRefusesEveryEscape) {
  for (auto name : bad_components) EXPECT_FALSE(core::check_path_component(name)) << name;
  for (auto name : {"1.20.1", "fabric-loader-0.16.0-1.20.1", "...", ".installed", "a b", "é"}) {
    EXPECT_TRUE(core::check_path_component(name)) << name;
  }
}

// The component rules apply between the slashes as well: "a//b.jar" and "a/b/" fail for an empty
// piece, "a/C:x.jar" for a colon in the second one.
TEST(PathChecks, RelativePathTakesOnlyPlainNamesJoinedBySlash) {
  const std::string_view bad[] = {
      "",          "/",          "/a/b.jar",      "a//b.jar",   "a/b/",       "./a.jar",
      "a/../../x", "a/./b.jar",  "..",            "a\\b.jar",   "C:/x.jar",   "a/C:x.jar",
      "//srv/x",   "\\\\srv\\x", std::string_view("a/b\0.jar", 9),
  };
  for (auto path : bad) EXPECT_FALSE(core::check_relative_path(path)) << path;
  EXPECT_TRUE(core::check_relative_path("net/fabricmc/fabric-loader/0.16.0/fabric-loader-0.16.0.jar"));
  EXPECT_TRUE(core::check_relative_path("a.jar"));
}

// These folders depend on the data folder alone, so there is no name to refuse.
TEST(Layout, FixedFoldersSitBelowTheDataFolder) {
  EXPECT_EQ(core::settings_path(data_dir), data_dir / "settings.json");
  EXPECT_EQ(core::libraries_dir(data_dir), data_dir / "libraries");
  EXPECT_EQ(core::asset_indexes_dir(data_dir), data_dir / "assets" / "indexes");
  EXPECT_EQ(core::asset_objects_dir(data_dir), data_dir / "assets" / "objects");
  EXPECT_EQ(core::java_root_dir(data_dir), data_dir / "java");
}

// The id names both the folder and the files in it. The ending must be appended, not swapped in:
// replacing the extension of "1.20.1" would give "1.20.jar".
TEST(Layout, VersionFilesAreNamedAfterTheId) {
  const fs::path dir = data_dir / "versions" / "1.20.1";
  EXPECT_EQ(core::version_dir(data_dir, "1.20.1"), dir);
  EXPECT_EQ(core::version_jar_path(data_dir, "1.20.1"), dir / "1.20.1.jar");
  EXPECT_EQ(core::version_json_path(data_dir, "1.20.1"), dir / "1.20.1.json");
  EXPECT_EQ(core::natives_dir(data_dir, "1.20.1"), dir / "natives");
  EXPECT_EQ(core::installed_marker_path(data_dir, "1.20.1"), dir / ".installed");
  EXPECT_EQ(core::installer_work_dir(data_dir, "1.20.1"), dir / "installer");
  EXPECT_EQ(core::instance_dir(data_dir, "my-pack"), data_dir / "instances" / "my-pack");
}

TEST(Layout, BadVersionIdIsAnUnknownVersion) {
  using Op = core::PathResult (*)(const fs::path&, std::string_view);
  // The six functions share one signature, so one loop covers them. instance_dir stays out because
  // it reports a bad name as a different error.
  const Op ops[] = {core::version_dir,  core::version_jar_path,      core::version_json_path,
                    core::natives_dir,  core::installed_marker_path, core::installer_work_dir};
  for (auto op : ops) {
    for (auto id : bad_components) {
      const auto path = op(data_dir, id);
      ASSERT_FALSE(path) << id;
      // The kind is asserted first because the next line dereferences what get returns for it.
      ASSERT_TRUE(path.error().is<err::UnknownVersion>()) << id;
      // The error must hand back the whole id, including what follows a NUL byte.
      EXPECT_EQ(path.error().get<err::UnknownVersion>()->id, id);
    }
  }
}

// Instance ids are held to tighter rules than version ids: capitals, dots, underscores and
// accented letters are refused here, although check_path_component takes "1.20.1" and "é". The
// longest id is 64 characters; 65 is refused.
TEST(Layout, BadInstanceIdIsAnInvalidSetting) {
  for (auto id : bad_components) {
    const auto path = core::instance_dir(data_dir, id);
    ASSERT_FALSE(path) << id;
    EXPECT_TRUE(path.error().is<err::InvalidSetting>()) << id;
  }
  for (auto id : {"My-Pack", "a.b", "a_b", "\u00e9t\u00e9"}) EXPECT_FALSE(core::instance_dir(data_dir, id)) << id;
  EXPECT_TRUE(core::instance_dir(data_dir, std::string(64, 'a')));
  EXPECT_FALSE(core::instance_dir(data_dir, std::string(65, 'a')));
  EXPECT_EQ(core::instance_dir(data_dir, "..").error().message(), "invalid setting: bad instance id: ..");
  // "vanilla" is well formed but reserved: its folder would be the one vanilla_game_dir returns,
  // so an instance of that name would share it.
  EXPECT_EQ(core::instance_dir(data_dir, "vanilla").error().message(), "invalid setting: bad instance id: vanilla");
}

// The vanilla game lives directly in its folder, while an instance has a "minecraft" level between
// its own folder and the game files.
TEST(Layout, InstanceFoldersAndTheSharedVanillaFolderSitBelowInstances) {
  EXPECT_EQ(core::instances_dir(data_dir), data_dir / "instances");
  EXPECT_EQ(core::vanilla_game_dir(data_dir), data_dir / "instances" / "vanilla");
  EXPECT_EQ(core::instance_game_dir(data_dir, "my-pack"), data_dir / "instances" / "my-pack" / "minecraft");
  EXPECT_EQ(core::instance_mods_dir(data_dir, "my-pack"), data_dir / "instances" / "my-pack" / "minecraft" / "mods");
}

// A library path has several levels, so it is checked as a relative path and not as one component.
// A refusal is an empty optional here, not an error with a reason.
TEST(Layout, LibraryPathIsJoinedAsOnePieceAndChecked) {
  EXPECT_EQ(core::library_file_path(data_dir, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"),
            data_dir / "libraries" / "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar");
  // From the libraries folder, "a/../../../x.jar" would end up two levels higher, outside the data
  // folder.
  for (auto path : {"/etc/passwd", "../../x.jar", "a/../../../x.jar", "a\\..\\x.jar", ""}) {
    EXPECT_EQ(core::library_file_path(data_dir, path), std::nullopt) << path;
  }
}

}  // namespace
