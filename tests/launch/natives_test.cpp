// Which jars hold a version's native libraries on a platform, and their unpacking.
#include "core/launch/natives.hpp"

#include <gtest/gtest.h>

#include "tests/support/archive_maker.hpp"
#include "tests/launch/launch_fixtures.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/links.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using core::NativeLayout;

// Keeps the order and any duplicates, so comparing the result also checks the order in which the
// jars will be unpacked.
std::vector<std::string> jar_names(const std::vector<core::NativeArchive>& archives) {
  std::vector<std::string> out;
  for (const auto& archive : archives) out.push_back(archive.jar.filename().string());
  return out;
}

TEST(NativeSelection, ClassifierJarsOfOlderDocumentsWithTheirExcludes) {
  const auto version = game_version("1.12.2");
  // The data folder is just the start of the expected paths here; no jar has to exist for the
  // selection.
  const auto windows = core::native_archives(version.libraries, "/q/data", platform::windows_x86_64());
  EXPECT_EQ(jar_names(windows),
            (std::vector<std::string>{"lwjgl-platform-2.9.4-nightly-20150209-natives-windows.jar",
                                      "jinput-platform-2.0.5-natives-windows.jar",
                                      "text2speech-1.10.3-natives-windows.jar"}));
  for (const auto& archive : windows) {
    EXPECT_EQ(archive.layout, NativeLayout::as_archived);
    EXPECT_EQ(archive.exclude, std::vector<std::string>{"META-INF/"});
    ASSERT_TRUE(archive.download);
    // The download must end up at the very path the unpacking reads from later.
    EXPECT_EQ(archive.download->path, archive.jar);
    EXPECT_TRUE(archive.download->url.starts_with("https://libraries.minecraft.net/"))
        << archive.download->url;
    EXPECT_EQ(archive.download->hash.size(), 40u);
  }
  EXPECT_EQ(windows.front().jar,
            "/q/data/libraries/org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
            "lwjgl-platform-2.9.4-nightly-20150209-natives-windows.jar");

  const auto linux = core::native_archives(version.libraries, "/q/data", platform::linux_x86_64());
  EXPECT_EQ(jar_names(linux),
            (std::vector<std::string>{"lwjgl-platform-2.9.4-nightly-20150209-natives-linux.jar",
                                      "jinput-platform-2.0.5-natives-linux.jar",
                                      "text2speech-1.10.3-natives-linux.jar"}));
}

// In these documents the natives are libraries of their own, told apart by the classifier in their
// names. The os name "osx" turns into "macos" there, and a processor other than x86_64 adds a
// suffix.
TEST(NativeSelection, NativesLibrariesOfNewerDocumentsForTheProcessorOnly) {
  const auto version = game_version("1.20.1");
  const struct {
    platform::Platform platform;
    std::string classifier;
  } cases[] = {{platform::windows_x86_64(), "natives-windows"},
               {{"windows", "x86", {}}, "natives-windows-x86"},
               {{"windows", "arm64", {}}, "natives-windows-arm64"},
               {platform::linux_x86_64(), "natives-linux"},
               {{"osx", "arm64", {}}, "natives-macos-arm64"}};
  for (const auto& c : cases) {
    EXPECT_EQ(core::native_library_classifier(c.platform), c.classifier);
    const auto archives = core::native_archives(version.libraries, "/q/data", c.platform);
    ASSERT_EQ(archives.size(), 7u) << c.classifier;  // lwjgl and its six bindings
    for (const auto& archive : archives) {
      // The ending includes ".jar" because "natives-windows" is also the start of
      // "natives-windows-x86" and "natives-windows-arm64"; without it a jar for another processor
      // would pass.
      EXPECT_TRUE(archive.jar.filename().string().ends_with("-3.3.1-" + c.classifier + ".jar"))
          << archive.jar;
      EXPECT_EQ(archive.layout, NativeLayout::library_files);
      EXPECT_FALSE(archive.download);  // an ordinary library download brings it
    }
  }
}

TEST(NativeSelection, ArchNamesTheClassifierAndAMissingClassifierIsLeftOut) {
  auto twitch = plain_library("tv.twitch:twitch-platform:5.16");
  // The key is the os and the value a pattern for the classifier: ${arch} becomes 64 on x86_64 and
  // 32 on x86, which picks one of the two artifacts below.
  twitch.natives = std::map<std::string, std::string>{{"windows", "natives-windows-${arch}"}};
  twitch.downloads.classifiers = std::map<std::string, core::Artifact>{
      {"natives-windows-32", {std::nullopt, "AB", 1, "https://x/32.jar"}},
      {"natives-windows-64", {"tv/64.jar", "CD", 2, "https://x/64.jar"}}};
  const std::vector<core::Library> libraries = {twitch};
  const auto x64 = core::native_archives(libraries, "/q", platform::windows_x86_64());
  ASSERT_EQ(x64.size(), 1u);
  EXPECT_EQ(x64[0].jar, "/q/libraries/tv/64.jar");
  // The document's "CD" comes out in lower case, so hashes can be compared as text whatever case
  // the document uses.
  EXPECT_EQ(x64[0].download->hash, "cd");
  const auto x86 = core::native_archives(libraries, "/q", {"windows", "x86", {}});
  ASSERT_EQ(x86.size(), 1u);
  // The 32-bit artifact has no path of its own, so the path is built from the library name: the
  // dots of the group become folders, then come name and version, and the classifier ends the file
  // name.
  EXPECT_EQ(x86[0].jar,
            "/q/libraries/tv/twitch/twitch-platform/5.16/twitch-platform-5.16-natives-windows-32.jar");

  LogCapture log;
  auto listed_for_other = twitch;
  // The document promises a classifier for Windows that its downloads do not list. The library is
  // then skipped with a warning instead of failing the whole selection.
  listed_for_other.natives = std::map<std::string, std::string>{{"windows", "natives-windows-arm"}};
  EXPECT_TRUE(core::native_archives(std::vector{listed_for_other}, "/q", platform::windows_x86_64()).empty());
  EXPECT_EQ(log.with_message("natives left out", log::Level::warn).size(), 1u);
  // No natives for the os at all is not worth a word.
  EXPECT_TRUE(core::native_archives(libraries, "/q", platform::linux_x86_64()).empty());
  // Still the one message from the Windows call above, so the Linux call added none.
  EXPECT_EQ(log.with_message("natives left out").size(), 1u);
}

// Builds small zip jars in a temporary folder and unpacks them into a natives folder that does not
// exist at first.
class NativeExtraction : public ::testing::Test {
 protected:
  // A second call with the same name replaces the earlier jar, which the loop over bad names
  // relies on.
  fs::path jar(std::string_view name, const std::vector<ArchiveEntry>& entries) {
    const auto path = temp / name;
    write_file(path, make_archive(core::ArchiveKind::zip, entries));
    return path;
  }
  // No download is set, because the jar already lies at its path and extraction reads it from
  // there.
  core::NativeArchive archive(const fs::path& path, NativeLayout layout = NativeLayout::as_archived) {
    return {path, {"META-INF/"}, layout, std::nullopt};
  }

  // Must stay above folder: members are initialized in the order of declaration, and folder is
  // built from temp.
  TempDir temp;
  fs::path folder = temp / "versions" / "1.12.2" / "natives";
};

// The jar mixes what must be written with what must not: an excluded folder and a file in it, an
// empty folder, a symbolic link, and a file whose path uses a backslash, which has to become a
// real subfolder.
TEST_F(NativeExtraction, WritesFilesWithTheirPathsLeavingOutExcludedNamesAndFolders) {
  const auto path = jar(
      "natives.jar", {ArchiveEntry::directory("META-INF/"), ArchiveEntry::file("META-INF/MANIFEST.MF", "m"),
                      ArchiveEntry::file("lwjgl64.dll", "lwjgl"), ArchiveEntry::directory("empty/"),
                      ArchiveEntry::file("sub\\OpenAL64.dll", "openal"),
                      ArchiveEntry::symlink("link.dll", "../../../outside")});
  // A file left from an earlier run must be replaced, not kept and not treated as an error.
  write_file(folder / "lwjgl64.dll", "from an earlier run");
  ASSERT_TRUE(core::extract_natives(std::vector{archive(path)}, folder));
  EXPECT_EQ(read_file(folder / "lwjgl64.dll"), "lwjgl");
  EXPECT_EQ(read_file(folder / "sub" / "OpenAL64.dll"), "openal");
  EXPECT_FALSE(fs::exists(folder / "META-INF"));
  EXPECT_FALSE(fs::exists(folder / "empty"));
  // exists() follows links and is false for one whose target is missing, as "outside" is here, so
  // is_link is asked as well.
  EXPECT_FALSE(is_link(folder / "link.dll") || fs::exists(folder / "link.dll"));
  // No partly written file may stay next to the finished one.
  EXPECT_FALSE(fs::exists(folder / "lwjgl64.dll.part"));
}

// With library_files the ending of the name decides, in any letter case: "LWJGL.DLL" is taken and
// keeps its spelling, while "liblwjgl.so.sha1" ends differently and is left out. The system is not
// looked at here, so files for all three are written; choosing by platform happens when the jars
// are selected.
TEST_F(NativeExtraction, NativesLibrariesGiveTheirLibraryFilesFlat) {
  const auto path =
      jar("lwjgl-natives-linux.jar", {ArchiveEntry::file("META-INF/MANIFEST.MF", "m"),
                                      ArchiveEntry::file("linux/x64/org/lwjgl/liblwjgl.so", "so"),
                                      ArchiveEntry::file("linux/x64/org/lwjgl/liblwjgl.so.sha1", "hash"),
                                      ArchiveEntry::file("windows/x64/org/lwjgl/LWJGL.DLL", "dll"),
                                      ArchiveEntry::file("macos/x64/org/lwjgl/liblwjgl.dylib", "dylib"),
                                      ArchiveEntry::file("org/lwjgl/Version.class", "class")});
  ASSERT_TRUE(core::extract_natives(std::vector{archive(path, NativeLayout::library_files)}, folder));
  std::set<std::string> written;
  // The walk also yields folders, so a subfolder such as "linux" would show up in the set; its
  // absence proves that the files lie flat.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    written.insert(entry.path().filename().string());
  EXPECT_EQ(written, (std::set<std::string>{"liblwjgl.so", "LWJGL.DLL", "liblwjgl.dylib"}));
  EXPECT_EQ(read_file(folder / "liblwjgl.so"), "so");
}

TEST_F(NativeExtraction, RefusesEntriesThatWouldLeaveTheFolder) {
  // Covers steps to the parent, absolute paths and drive letters, with both kinds of slash.
  // "sub/../../evil.dll" goes down one folder and up two, so it ends above the target. A colon
  // inside a file name is refused too, and these rules hold on each platform the test runs on.
  const std::string_view names[] = {
      "../evil.dll", "/evil.dll",          "..\\evil.dll",          "\\evil.dll",        "C:/evil.dll",
      "C:evil.dll",  "sub/../../evil.dll", "sub\\..\\..\\evil.dll", "ok/evil.dll:stream"};
  for (const auto name : names) {
    const auto path =
        jar("bad.jar", {ArchiveEntry::file("first.dll", "1"), ArchiveEntry::file(std::string(name), "x"),
                        ArchiveEntry::file("after.dll", "2")});
    const auto done = core::extract_natives(std::vector{archive(path)}, folder);
    ASSERT_FALSE(done) << name;
    const auto* bad = done.error().get<core::err::BadArchive>();
    ASSERT_NE(bad, nullptr) << done.error().message();
    EXPECT_EQ(bad->path, path);
    // libarchive may turn "\\" into "/" already; the reason names the entry either way.
    EXPECT_TRUE(bad->error.contains("evil.dll")) << bad->error;
    // Extraction stops at the bad entry, so what follows it is not written. Nothing is asked about
    // "first.dll", which comes before it.
    EXPECT_FALSE(fs::exists(folder / "after.dll")) << name;
    // Searches the whole temporary folder and not just the target, because "../evil.dll" would
    // land beside natives, in versions/1.12.2.
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
      EXPECT_FALSE(entry.path().filename().string().contains("evil")) << name << ": " << entry.path();
    }
  }
}

// A jar that is not there gives an Io error and one that cannot be read as an archive gives
// BadArchive; both carry the jar's path, so the message can say which of several jars is at fault.
TEST_F(NativeExtraction, AMissingOrDamagedJarNamesTheJar) {
  const auto missing = temp / "missing.jar";
  const auto absent = core::extract_natives(std::vector{archive(missing)}, folder);
  ASSERT_FALSE(absent);
  const auto* io = absent.error().get<core::err::Io>();
  ASSERT_NE(io, nullptr) << absent.error().message();
  EXPECT_EQ(io->path, missing);
  // Compared with the portable std::errc value, as the system's own error numbers differ between
  // platforms.
  EXPECT_EQ(io->error, std::errc::no_such_file_or_directory);

  const auto damaged = temp / "damaged.jar";
  // Begins with the signature of a zip entry, so the file looks like a zip at first and fails on
  // what follows.
  write_file(damaged, "PK\x03\x04 this is no zip at all");
  const auto unreadable = core::extract_natives(std::vector{archive(damaged)}, folder);
  ASSERT_FALSE(unreadable);
  const auto* bad = unreadable.error().get<core::err::BadArchive>();
  ASSERT_NE(bad, nullptr) << unreadable.error().message();
  EXPECT_EQ(bad->path, damaged);
}

TEST_F(NativeExtraction, UnpacksEveryJarInOrderIntoAFolderItCreates) {
  const auto first =
      jar("a.jar", {ArchiveEntry::file("shared.dll", "first"), ArchiveEntry::file("a.dll", "a")});
  const auto second = jar("b.jar", {ArchiveEntry::file("shared.dll", "second")});
  // Makes sure the fixture did not create the folder, so that its existence afterwards is the work
  // of extract_natives, parents included.
  ASSERT_FALSE(fs::exists(folder));
  ASSERT_TRUE(core::extract_natives(std::vector{archive(first), archive(second)}, folder));
  // Both jars hold "shared.dll" and the later one wins, so the order of the list matters.
  EXPECT_EQ(read_file(folder / "shared.dll"), "second");
  EXPECT_EQ(read_file(folder / "a.dll"), "a");
  // An empty list still succeeds and creates the folder, so a caller can count on it being there.
  ASSERT_TRUE(core::extract_natives({}, temp / "nothing"));
  EXPECT_TRUE(fs::is_directory(temp / "nothing"));
}

}  // namespace
}  // namespace qm::test
