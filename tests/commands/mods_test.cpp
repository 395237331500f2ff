// list_mods and set_mod_enabled on a real mods folder: which entries are mods, their order, the
// renames between ".jar" and ".jar.disabled" (never onto a file that exists), and the names that
// are refused before any path.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <fmt/format.h>

#include "tests/support/desktop/state_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::Ok;
using qm::test::read_file;
using qm::test::StateFixture;
using qm::test::write_file;

// Each test writes files straight into the mods folder of instance "pack" and then goes through
// the real commands, so it sees both the JSON answer and what is on disk. The folder itself is not
// made here: it comes into being with the first file written into it.
class ModsFolder : public testing::Test {
 protected:
  fs::path mods() const { return fixture_.instance_dir("pack") / "minecraft" / "mods"; }
  Answer list() { return fixture_.call("list_mods", R"({"instanceId":"pack"})"); }
  // The name goes into the JSON text as it stands, so a caller must escape it for JSON first: a
  // backslash in the name takes two here, which is four in a plain C++ literal.
  Answer set(std::string_view file_name, bool enabled) {
    return fixture_.call("set_mod_enabled", fmt::format(R"({{"instanceId":"pack","fileName":"{}","enabled":{}}})",
                                                        file_name, enabled));
  }
  // Reads the directory itself rather than asking list_mods, which hides the ".disabled" ending.
  // Throws when the folder does not exist.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mods())) names.insert(entry.path().filename().string());
    return names;
  }

  StateFixture fixture_;
};

TEST_F(ModsFolder, ListsJarsAndDisabledJarsByLowerCasedNameAndNothingElse) {
  write_file(mods() / "beta.jar.disabled", "123");
  write_file(mods() / "Alpha.jar", "1");
  write_file(mods() / "charlie.jar", "12345");
  write_file(mods() / "notes.txt", "x");
  // The endings are matched by case, so this file and the next are no mods. A bare ".disabled" has
  // no ".jar" left once the ending is gone, while a bare ".jar" does count, even when empty.
  write_file(mods() / "upper.jar.DISABLED", "x");
  write_file(mods() / "shouting.JAR", "x");
  write_file(mods() / ".disabled", "x");
  write_file(mods() / ".jar", "");
  // Has the right ending but is a directory, so it is left out. It must come after the writes,
  // since create_directory makes no parents.
  fs::create_directory(mods() / "folder.jar");

  // The whole text is compared, so key order and spacing count too. beta.jar.disabled appears as
  // "beta.jar" with enabled false, and the sizes 0, 1, 3 and 5 are the bytes written above.
  EXPECT_EQ(list(), Answer(Ok{R"([{"fileName":".jar","enabled":true,"size":0},)"
                              R"({"fileName":"Alpha.jar","enabled":true,"size":1},)"
                              R"({"fileName":"beta.jar","enabled":false,"size":3},)"
                              R"({"fileName":"charlie.jar","enabled":true,"size":5}])"}));
}

TEST_F(ModsFolder, WithoutAModsFolderThereAreNoModsAndAnUnreadableOneIsDisk) {
  EXPECT_EQ(list(), Answer(Ok{"[]"}));
  // A regular file where the folder should be: the path exists but cannot be listed, which must
  // not pass for an empty folder.
  write_file(mods(), "not a folder");
  const auto answer = list();
  ASSERT_TRUE(std::holds_alternative<CommandError>(answer)) << testing::PrintToString(answer);
  EXPECT_EQ(std::get<CommandError>(answer).code, "disk");
}

TEST_F(ModsFolder, SwitchingRenamesBetweenTheTwoNamesAndRepeatingChangesNothing) {
  write_file(mods() / "sodium.jar", "mod");
  EXPECT_EQ(set("sodium.jar", false), Answer(Ok{"null"}));
  EXPECT_EQ(files(), (std::set<std::string>{"sodium.jar.disabled"}));
  // By now the source name is gone and the target exists. That is the state asked for, so the
  // answer is still null and not a clash of names.
  EXPECT_EQ(set("sodium.jar", false), Answer(Ok{"null"}));
  EXPECT_EQ(files(), (std::set<std::string>{"sodium.jar.disabled"}));
  // The listed name stays "sodium.jar" while the file is sodium.jar.disabled, so a name from the
  // list can be passed back to set_mod_enabled unchanged.
  EXPECT_EQ(list(), Answer(Ok{R"([{"fileName":"sodium.jar","enabled":false,"size":3}])"}));

  EXPECT_EQ(set("sodium.jar", true), Answer(Ok{"null"}));
  EXPECT_EQ(files(), (std::set<std::string>{"sodium.jar"}));
  EXPECT_EQ(read_file(mods() / "sodium.jar"), "mod");

  // A mod that is not there is no failure.
  EXPECT_EQ(set("absent.jar", true), Answer(Ok{"null"}));
  EXPECT_EQ(files(), (std::set<std::string>{"sodium.jar"}));
}

TEST_F(ModsFolder, AModBesideItsDisabledTwinIsListedTwiceAndSwitchingEitherOntoTheOtherIsRefused) {
  write_file(mods() / "lithium.jar", "new");
  write_file(mods() / "lithium.jar.disabled", "old!");
  const auto answer = list();
  ASSERT_TRUE(std::holds_alternative<Ok>(answer));
  const std::string& json = std::get<Ok>(answer).json;
  // Searched for piece by piece, since both entries share one name and their order is not fixed
  // here. Sizes 3 and 4 tell which file is which.
  EXPECT_NE(json.find(R"({"fileName":"lithium.jar","enabled":true,"size":3})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"({"fileName":"lithium.jar","enabled":false,"size":4})"), std::string::npos) << json;

  // `taken` is the name the rename would land on, and the one the error reports: enabling would
  // move lithium.jar.disabled onto lithium.jar.
  for (const auto& [enabled, taken] : {std::pair{true, "lithium.jar"}, std::pair{false, "lithium.jar.disabled"}}) {
    const std::string path = (mods() / taken).string();
    EXPECT_EQ(set("lithium.jar", enabled), Answer(CommandError{"disk", "I/O error at " + path + ": File exists"}))
        << taken;
  }
  EXPECT_EQ(files(), (std::set<std::string>{"lithium.jar", "lithium.jar.disabled"}));
  // A POSIX rename replaces an existing target without a word, so the contents are compared as
  // well as the names.
  EXPECT_EQ(read_file(mods() / "lithium.jar"), "new");
  EXPECT_EQ(read_file(mods() / "lithium.jar.disabled"), "old!");
}

TEST_F(ModsFolder, RefusesNamesThatAreNotPlainJarFileNamesAndRenamesNothing) {
  write_file(mods() / "real.jar", "x");
  write_file(mods() / ".hidden.jar", "x");
  const std::set<std::string> before = files();
  // Names must be in the enabled form, so even the disabled name of a mod is refused. .hidden.jar
  // is refused although it exists, and the two names with a colon although they end in ".jar".
  const char* refused[] = {"real.jar.disabled", "real.zip", "real.JAR", ".hidden.jar", "../real.jar",
                           "sub/real.jar",      "sub\\\\real.jar", "C:real.jar", "real.jar:stream.jar", ""};
  for (const char* name : refused) {
    for (bool enabled : {true, false}) {
      const auto answer = set(name, enabled);
      ASSERT_TRUE(std::holds_alternative<CommandError>(answer)) << name;
      EXPECT_EQ(std::get<CommandError>(answer).code, "core") << name;
      EXPECT_TRUE(std::get<CommandError>(answer).message.starts_with("invalid setting: bad mod file: ")) << name;
    }
  }
  // JSON turns the escape into a real NUL. The expected name is built with its length of 6,
  // because a plain C string would end after the "a".
  EXPECT_EQ(set("a\\u0000.jar", false),
            Answer(CommandError{"core", "invalid setting: bad mod file: " + std::string("a\0.jar", 6)}));
  EXPECT_EQ(files(), before);
  EXPECT_EQ(set("sub/real.jar", true), Answer(CommandError{"core", "invalid setting: bad mod file: sub/real.jar"}));
}

TEST_F(ModsFolder, BadInstanceIdsAreRefusedBeforeTheFolderIsLookedAt) {
  for (const char* command : {"list_mods", "set_mod_enabled"}) {
    // The file name is a valid one, so only the id can be at fault. list_mods gets the same
    // arguments and takes no notice of the two it does not need.
    EXPECT_EQ(fixture_.call(command, R"({"instanceId":"../pack","fileName":"a.jar","enabled":true})"),
              Answer(CommandError{"core", "invalid setting: bad instance id: ../pack"}))
        << command;
  }
}

// A Windows name is UTF-16, and the Windows form of one that is no text, an unpaired surrogate, is a
// name that Wine cannot give a file: this one is Linux's.
#if !defined(_WIN32)
TEST_F(ModsFolder, ANameThatIsNotUnicodeIsListedWithReplacementCharactersAndCannotBeSwitched) {
  // The byte 0xFF occurs nowhere in valid UTF-8, so this name cannot go into JSON as it is.
  write_file(mods() / "caf\xff.jar", "x");
  EXPECT_EQ(list(), Answer(Ok{"[{\"fileName\":\"caf\xEF\xBF\xBD.jar\",\"enabled\":true,\"size\":1}]"}));
  // The listed name, with U+FFFD in it, names a different file that does not exist. The call
  // therefore ends like that for an absent mod: null, and nothing renamed.
  EXPECT_EQ(set("caf\xEF\xBF\xBD.jar", false), Answer(Ok{"null"}));
  EXPECT_EQ(files(), (std::set<std::string>{"caf\xff.jar"}));
}
#endif

}  // namespace
