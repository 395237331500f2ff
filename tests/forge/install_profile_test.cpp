/*
 * Tests read_install_profile, which opens an installer jar, parses its install_profile.json,
 * returns the text of the version entry and extracts the client's data files into a work folder.
 * Most tests build a jar in a temporary folder through the Installer helper and then look at the
 * result, the error text and what appeared in the work folder. Profiles from real installers check
 * the counts; small handmade ones check single rules and the order in which errors are found.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/json/json.hpp"
#include "core/forge/install_profile.hpp"
#include "core/forge/processors.hpp"
#include "tests/support/installer_jars.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
using namespace qm::test;
namespace fs = std::filesystem;

// Compared as plain text only: the reader returns the version entry without parsing it, so even a
// body such as "right" is accepted further down.
constexpr std::string_view version_json = R"({"id":"forge-test"})";

// `dir` must stay the first member, since the two paths are made from it and it has to outlive
// them. `work` is only a path at first, which lets a test check whether reading created the
// folder.
struct Installer {
  TempDir dir;
  fs::path jar = dir / "installer.jar";
  fs::path work = dir / "work";

  // Each call writes the jar anew at the same path, but files already in `work` stay. Use a new
  // Installer where leftovers would matter.
  std::expected<InstallerContents, CoreError> read(std::string_view profile, std::vector<ArchiveEntry> entries) {
    put_jar(jar, installer_jar(profile, std::move(entries)));
    return read_install_profile(jar, work);
  }
  // For tests about the profile alone: adds the version entry without which reading would fail.
  std::expected<InstallerContents, CoreError> read(std::string_view profile) {
    return read(profile, {ArchiveEntry::file("version.json", std::string(version_json))});
  }
};

// Builds a profile with a single data value and nothing else: data_profile("/a/b") gives
// {"data":{"F":{"client":"/a/b"}}}.
std::string data_profile(std::string_view client) {
  return fmt::format(R"({{"data":{{"F":{{"client":{}}}}}}})", qm::json::to_json(std::string(client)));
}

// Fixture files of one real installer and the counts expected from them. `processors` is the full
// list in the profile, `client_processors` what is left of it after filtering by side.
struct RealInstaller {
  const char* name;
  const char* profile;
  const char* version;
  std::size_t processors;
  std::size_t libraries;
  std::size_t client_processors;
};

class RealInstallProfile : public testing::TestWithParam<RealInstaller> {};

TEST_P(RealInstallProfile, ReadsTheProfileAndVersionAndExtractsOnlyClientDataFiles) {
  const auto& real = GetParam();
  const std::string version = real_fixture(real.version);
  const std::string client_patch = incompressible(3000);
  Installer installer;
  auto contents = installer.read(real_fixture(real.profile),
                                 {ArchiveEntry::file("version.json", version),
                                  ArchiveEntry::file("data/client.lzma", client_patch),
                                  ArchiveEntry::file("data/server.lzma", "server patch")});
  ASSERT_TRUE(contents) << contents.error().message();

  EXPECT_EQ(contents->version_json, version);
  const auto& profile = contents->profile;
  EXPECT_EQ(profile.json, "/version.json");
  EXPECT_EQ(profile.processors.size(), real.processors);
  EXPECT_EQ(profile.libraries.size(), real.libraries);
  // The three forms of a data value: a leading slash names a file in the jar, a leading quote
  // marks literal text, and a leading bracket holds a Maven coordinate.
  EXPECT_EQ(profile.data.at("BINPATCH").client, "/data/client.lzma");
  EXPECT_EQ(profile.data.at("MCP_VERSION").client.front(), '\'');
  EXPECT_TRUE(profile.data.at("PATCHED").client.starts_with("[net."));
  // The positions 6 and 3 hold for both fixtures. If a fixture is replaced, check these two along
  // with the counts.
  const auto& jarsplitter = profile.processors[6];
  EXPECT_EQ(jarsplitter.sides, std::vector<std::string>{"client"});
  EXPECT_FALSE(profile.processors[3].sides.has_value());
  EXPECT_FALSE(jarsplitter.classpath.empty());
  // Processors without "sides" stay in, as do those that list the client; of the 10 in each
  // fixture 6 remain.
  EXPECT_EQ(client_processors(profile.processors).size(), real.client_processors);

  EXPECT_EQ(read_file(installer.work / "data" / "client.lzma"), client_patch);
  EXPECT_FALSE(fs::exists(installer.work / "data" / "server.lzma"));
  std::size_t files = 0;
  // is_regular_file() adds 1 for a file and 0 for a folder. A total of 1 means that the profile
  // and the version entry were read without being written to the work folder.
  for (const auto& entry : fs::recursive_directory_iterator(installer.work)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// The lambda names the cases after the loader. GoogleTest allows only letters, digits and
// underscores there, so the file names would not do.
INSTANTIATE_TEST_SUITE_P(
    Loaders, RealInstallProfile,
    testing::Values(RealInstaller{"forge", "forge/1.20.1-47.4.10.install_profile.json",
                                  "forge/1.20.1-47.4.10.version.json", 10, 36, 6},
                    RealInstaller{"neoforge", "neoforge/21.1.248.install_profile.json",
                                  "neoforge/21.1.248.version.json", 10, 70, 6}),
    [](const auto& info) { return info.param.name; });

TEST(ReadInstallProfile, FailsForAJarThatCannotBeReadOrLacksTheProfile) {
  TempDir dir;
  const auto missing = read_install_profile(dir / "absent.jar", dir / "work");
  ASSERT_FALSE(missing);
  ASSERT_TRUE(missing.error().is<err::Io>()) << missing.error().message();
  // A jar that cannot be opened is an I/O error carrying its path; one that opens but is no zip,
  // or has no profile, is a bad archive.
  EXPECT_EQ(missing.error().get<err::Io>()->path, dir / "absent.jar");

  const auto text = put_jar(dir / "text.jar", "this is not a zip archive at all");
  const auto not_zip = read_install_profile(text, dir / "work");
  ASSERT_FALSE(not_zip);
  expect_bad_archive(not_zip.error(), text);

  const auto empty = put_jar(dir / "empty.jar", make_archive(ArchiveKind::zip, {ArchiveEntry::file("a.txt", "a")}));
  const auto no_profile = read_install_profile(empty, dir / "work");
  ASSERT_FALSE(no_profile);
  EXPECT_EQ(no_profile.error().message(),
            fmt::format("bad archive {}: specified file not found in archive", empty.string()));
}

TEST(ReadInstallProfile, RefusesTheOldFormatBeforeAnythingElse) {
  Installer installer;
  // Even null, and before the wrongly typed "processors" would be seen.
  const auto old = installer.read(R"({"versionInfo":null,"processors":5})");
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().message(),
            "unsupported loader: this Forge version uses the old installer format (Minecraft 1.12 and older)");

  // Only a top-level "versionInfo" marks the old format. Deeper down it is one more ignored key.
  const auto nested = installer.read(R"({"data":{"X":{"client":"x","versionInfo":1}}})");
  EXPECT_TRUE(nested) << nested.error().message();
}

TEST(ReadInstallProfile, AnEmptyProfileIsValidAndReadsVersionJson) {
  Installer installer;
  const auto contents = installer.read("{}");
  ASSERT_TRUE(contents) << contents.error().message();
  // Every part of the profile may be left out; what is missing keeps the value it has in a default
  // InstallProfile.
  EXPECT_EQ(contents->profile, InstallProfile{});
  EXPECT_EQ(contents->version_json, version_json);
}

TEST(ReadInstallProfile, TheVersionEntryNameLosesEveryLeadingSlash) {
  // A null counts as not given and leads to version.json, the same entry as the three spellings
  // with none, one or two slashes.
  for (const char* json : {"null", R"("/version.json")", R"("version.json")", R"("//version.json")"}) {
    Installer installer;
    const auto contents = installer.read(fmt::format(R"({{"json":{}}})", json));
    ASSERT_TRUE(contents) << json << ": " << contents.error().message();
    EXPECT_EQ(contents->version_json, version_json) << json;
  }
  Installer other;
  // Both entries are present with different bodies, so the result shows that the named one is read
  // and not the usual one.
  const auto named = other.read(R"({"json":"/meta/forge.json"})",
                                {ArchiveEntry::file("version.json", "wrong"), ArchiveEntry::file("meta/forge.json", "right")});
  ASSERT_TRUE(named) << named.error().message();
  EXPECT_EQ(named->version_json, "right");

  Installer missing;
  // The jar does hold version.json, but a name that is given and not found is an error and does
  // not fall back to it.
  const auto absent = missing.read(R"({"json":"/other.json"})");
  ASSERT_FALSE(absent);
  expect_bad_archive(absent.error(), missing.jar);
}

TEST(ReadInstallProfile, ProfileShapesThatAreJsonErrors) {
  struct Case {
    const char* profile;
    const char* message;
  };
  // Wrong types and missing fields are reported without a position, broken syntax with one.
  // `{"data":{}` ends after 10 characters, hence column 10, and in `{} x` the stray x is the 4th.
  const Case cases[] = {
      {R"({"processors":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"libraries":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"data":null})", "invalid JSON: invalid type: null, expected a map"},
      {R"({"processors":[{"args":[]}]})", "invalid JSON: missing field `jar`"},
      {R"({"processors":[{"jar":"a:b:c","args":[1]}]})", "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"({"processors":[{"jar":"a:b:c","outputs":null}]})", "invalid JSON: invalid type: null, expected a map"},
      {R"({"data":{"X":{"server":"s"}}})", "invalid JSON: missing field `client`"},
      {R"({"data":{"X":{"client":null}}})", "invalid JSON: invalid type: null, expected a string"},
      {R"({"libraries":[{}]})", "invalid JSON: missing field `name`"},
      // Keys are looked at in sorted order: "data" before "processors".
      {R"({"processors":1,"data":2})", "invalid JSON: invalid type: integer `2`, expected a map"},
      {R"({"data":{})", "invalid JSON: EOF while parsing an object at line 1 column 10"},
      {R"({} x)", "invalid JSON: trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    Installer installer;
    const auto result = installer.read(c.profile);
    ASSERT_FALSE(result) << c.profile;
    EXPECT_TRUE(result.error().is<err::Json>()) << c.profile;
    EXPECT_EQ(result.error().message(), c.message) << c.profile;
  }
}

TEST(ReadInstallProfile, ReadsNullSidesRepeatedKeysAndIgnoredValues) {
  Installer installer;
  // A repeated key takes its last value, so "jar" becomes a:b:2. The server value is a number and
  // still passes, because only "client" is read from a data entry.
  const auto contents = installer.read(
      R"({"processors":[{"jar":"a:b:1","sides":null},{"jar":"x:y:1","jar":"a:b:2","sides":["client"]}],)"
      R"("data":{"K":{"client":"'one'","server":7}},"spec":1,"json":"version.json"})");
  ASSERT_TRUE(contents) << contents.error().message();
  const auto& processors = contents->profile.processors;
  ASSERT_EQ(processors.size(), 2u);
  EXPECT_FALSE(processors[0].sides.has_value());
  EXPECT_EQ(processors[1].jar, "a:b:2");
  EXPECT_EQ(contents->profile.data.at("K").client, "'one'");
}

TEST(ReadInstallProfile, DataPathsThatCouldLeaveTheWorkFolderAreRefused) {
  // The second text is the path as the error shows it, with exactly one leading slash removed:
  // "//x" becomes "/x" and is refused as absolute. Backslashes and colons are refused on every
  // platform, as they can separate folders or name a drive on Windows.
  const std::pair<const char*, const char*> refused[] = {
      {"/../x", "../x"},     {"/data/../x", "data/../x"}, {"//x", "/x"},   {"/./x", "./x"},
      {"/C:x", "C:x"},       {"/a\\..\\b", "a\\..\\b"},   {"/\\x", "\\x"}, {"/a/b:c", "a/b:c"},
      {"/", ""},             {"/./", "./"},
  };
  for (const auto& [value, shown] : refused) {
    Installer installer;
    const auto result = installer.read(data_profile(value));
    ASSERT_FALSE(result) << value;
    EXPECT_EQ(result.error().message(), fmt::format("unsupported loader: bad path in installer: {}", shown)) << value;
    // The path is checked before any folder is made, so a refused installer leaves no trace of the
    // work folder.
    EXPECT_FALSE(fs::exists(installer.work)) << value;
  }
}

TEST(ReadInstallProfile, APlainPathWithInnerDotsAndDoubledSlashesIsKeptAsWritten) {
  Installer installer;
  // The archive is searched for the name as written, "a/./b", while the file system resolves the
  // same path to a/b.
  const auto contents = installer.read(data_profile("/a/./b"), {ArchiveEntry::file("version.json", "{}"),
                                                                 ArchiveEntry::file("a/./b", "inner dot")});
  ASSERT_TRUE(contents) << contents.error().message();
  EXPECT_EQ(read_file(installer.work / "a" / "b"), "inner dot");
}

TEST(ReadInstallProfile, OnlyClientValuesThatBeginWithASlashAreExtracted) {
  Installer installer;
  fs::create_directories(installer.work / "data");
  // An older file in the way has to be overwritten, as may happen when an install is run again.
  write_file(installer.work / "data" / "kept.bin", "old bytes");
  const auto contents = installer.read(
      R"({"data":{"A":{"client":"[net.x:y:1]"},"B":{"client":"'/quoted'"},"C":{"client":""},)"
      R"("D":{"client":"plain","server":"/data/server.bin"},"E":{"client":"/data/kept.bin"}}})",
      {ArchiveEntry::file("version.json", "{}"), ArchiveEntry::file("data/kept.bin", "new bytes"),
       ArchiveEntry::file("data/server.bin", "server")});
  ASSERT_TRUE(contents) << contents.error().message();
  EXPECT_EQ(read_file(installer.work / "data" / "kept.bin"), "new bytes");
  EXPECT_FALSE(fs::exists(installer.work / "data" / "server.bin"));
  // Where the literal '/quoted' would land if it were taken for a path: its first two characters
  // gone and the closing quote left in the name.
  EXPECT_FALSE(fs::exists(installer.work / "quoted'"));
}

TEST(ReadInstallProfile, AMissingDataEntryFailsAfterItsFoldersWereMade) {
  Installer installer;
  const auto result = installer.read(data_profile("/deep/folder/file.bin"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            fmt::format("bad archive {}: specified file not found in archive", installer.jar.string()));
  // The parent folders are made before the entry is looked up, so they remain after this failure.
  EXPECT_TRUE(fs::is_directory(installer.work / "deep" / "folder"));
}

TEST(ReadInstallProfile, ADamagedDataEntryIsAnIoErrorOfTheJar) {
  Installer installer;
  // Data that does not shrink keeps the entry near its full 65,536 bytes in the archive, so offset
  // 20,000 falls well inside it.
  const std::string data = incompressible(64 * 1024);
  // The data entry comes first, so its bytes start a few dozen bytes into the archive.
  std::string bytes = make_archive(ArchiveKind::zip, {ArchiveEntry::file("data/big.bin", data),
                                                      ArchiveEntry::file("version.json", "{}"),
                                                      ArchiveEntry::file("install_profile.json", data_profile("/data/big.bin"))});
  // XOR with 0x5A flips four bits of one byte. The zip's headers stay intact, so the archive opens
  // and the damage shows only while the entry is being read.
  bytes[20000] = static_cast<char>(bytes[20000] ^ 0x5A);
  put_jar(installer.jar, bytes);
  const auto result = read_install_profile(installer.jar, installer.work);
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().is<err::Io>()) << result.error().message();
  // The path is that of the jar, where the damage is, and not of the file being written.
  EXPECT_EQ(result.error().get<err::Io>()->path, installer.jar);
  // No partly written data file may remain that a later step could take for a good one.
  EXPECT_FALSE(fs::exists(installer.work / "data" / "big.bin"));
}

}  // namespace
