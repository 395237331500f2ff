// library_download_item: which libraries give a download, where it goes, and what is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/game/library.hpp"
#include "tests/support/game_documents.hpp"

namespace {

using namespace qm::core;
namespace fs = std::filesystem;

const fs::path data_dir = "/data";

// Takes the set of targets from the caller, so several calls can act as one library list in which
// later entries see the targets already claimed.
std::optional<DownloadItem> item_of(const char* library_json, SeenTargets& seen) {
  return library_download_item(qm::test::read_or_fail<Library>(library_json), data_dir, seen);
}

// Starts with an empty set, so the library cannot be skipped as a duplicate. Use it where only one
// library matters.
std::optional<DownloadItem> item_of(const char* library_json) {
  SeenTargets seen;
  return item_of(library_json, seen);
}

TEST(LibraryDownloadItem, ArtifactGivesItsUrlPathAndLowerCaseHash) {
  SeenTargets seen;
  const auto item = item_of(R"({"name": "com.mojang:brigadier:1.1.8", "downloads": {"artifact": {
      "path": "com/mojang/brigadier/1.1.8/brigadier-1.1.8.jar", "sha1": "5244CE82C3337BBA4A196A3CE858BFAECC74404A",
      "size": 77392, "url": "https://libraries.minecraft.net/com/mojang/brigadier/1.1.8/brigadier-1.1.8.jar"}}})",
                            seen);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->url, "https://libraries.minecraft.net/com/mojang/brigadier/1.1.8/brigadier-1.1.8.jar");
  EXPECT_EQ(item->path, data_dir / "libraries" / "com/mojang/brigadier/1.1.8/brigadier-1.1.8.jar");
  // The document gives the hash in upper case. It is lowered on the way, so later comparisons need
  // not care about case.
  EXPECT_EQ(item->hash, "5244ce82c3337bba4a196a3ce858bfaecc74404a");
  EXPECT_EQ(item->size, 77392u);
  // Producing an item also records its target in the set, which is what blocks later duplicates.
  EXPECT_EQ(seen, SeenTargets{item->path});
}

TEST(LibraryDownloadItem, LoaderStyleLibraryFollowsItsCoordinate) {
  // There is no downloads object here, so both the address and the path are built from the name.
  // The two slashes ending the base address collapse into one before the Maven path is appended.
  const auto item = item_of(R"({"name": "net.fabricmc:intermediary:1.20.1", "url": "https://maven.fabricmc.net//",
                                "sha1": "ABCdef", "size": 9})");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->url, "https://maven.fabricmc.net/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar");
  EXPECT_EQ(item->path, data_dir / "libraries" / "net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar");
  EXPECT_EQ(item->hash, "abcdef");
  EXPECT_EQ(item->size, 9u);

  // The size is optional for this form, and a missing one is given as 0.
  const auto unsized = item_of(R"({"name": "a:b:1", "url": "https://m", "sha1": "aa"})");
  ASSERT_TRUE(unsized);
  EXPECT_EQ(unsized->size, 0u);
}

TEST(LibraryDownloadItem, PathlessArtifactTakesTheMavenPathOfTheName) {
  // The artifact has an address but no path, so the path comes from the name. The @zip part sets
  // the extension and does not appear in the file name itself.
  const auto item = item_of(R"({"name": "de.oceanlabs.mcp:mcp_config:1.20.1@zip",
                                "downloads": {"artifact": {"sha1": "aa", "size": 1, "url": "https://m/x"}}})");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->path, data_dir / "libraries" / "de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1.zip");
}

TEST(LibraryDownloadItem, LibrariesWithoutADownloadOrASafeTargetAreSkipped) {
  struct Case {
    const char* what;
    const char* library;
  };
  // The first four cases lack a usable address or hash. The next two have a name that gives no
  // valid Maven path. The others carry an explicit path that is empty, absolute, contains a dot
  // step or uses Windows syntax; such a path is skipped and not replaced by the one from the name,
  // although a:b:1 would be valid.
  const Case cases[] = {
      {"name only", R"({"name": "a:b:1"})"},
      {"url without sha1", R"({"name": "a:b:1", "url": "https://m/"})"},
      {"sha1 without url", R"({"name": "a:b:1", "sha1": "aa"})"},
      {"empty artifact url", R"({"name": "a:b:1", "downloads": {"artifact": {"path": "a/b.jar", "sha1": "aa", "size": 1, "url": ""}}})"},
      {"pathless artifact, invalid name", R"({"name": "a:b", "downloads": {"artifact": {"sha1": "aa", "size": 1, "url": "https://m/x"}}})"},
      {"loader style, invalid name", R"({"name": "a:..:1", "url": "https://m/", "sha1": "aa"})"},
      {"absolute path", R"({"name": "a:b:1", "downloads": {"artifact": {"path": "/etc/passwd", "sha1": "aa", "size": 1, "url": "https://m/x"}}})"},
      {"parent folder", R"({"name": "a:b:1", "downloads": {"artifact": {"path": "a/../../x.jar", "sha1": "aa", "size": 1, "url": "https://m/x"}}})"},
      {"current folder", R"({"name": "a:b:1", "downloads": {"artifact": {"path": "./x.jar", "sha1": "aa", "size": 1, "url": "https://m/x"}}})"},
      {"backslash", R"({"name": "a:b:1", "downloads": {"artifact": {"path": "a\\..\\x.jar", "sha1": "aa", "size": 1, "url": "https://m/x"}}})"},
      {"drive prefix", R"({"name": "a:b:1", "downloads": {"artifact": {"path": "C:/x.jar", "sha1": "aa", "size": 1, "url": "https://m/x"}}})"},
      {"UNC prefix", R"({"name": "a:b:1", "downloads": {"artifact": {"path": "\\\\host\\share\\x.jar", "sha1": "aa", "size": 1, "url": "https://m/x"}}})"},
      {"empty path", R"({"name": "a:b:1", "downloads": {"artifact": {"path": "", "sha1": "aa", "size": 1, "url": "https://m/x"}}})"},
  };
  for (const Case& c : cases) {
    // A new set for each case rules out a skip caused by an earlier target.
    SeenTargets seen;
    EXPECT_EQ(item_of(c.library, seen), std::nullopt) << c.what;
    // A skipped library must not claim its target, or a later valid library for the same file
    // would be dropped too.
    EXPECT_TRUE(seen.empty()) << c.what;
  }
}

TEST(LibraryDownloadItem, TheFirstLibraryToATargetWins) {
  SeenTargets seen;
  // This explicit path equals the one derived from the name org.ow2.asm:asm:9.5, so both documents
  // lead to the same file despite their different forms and hashes.
  const char* vanilla = R"({"name": "org.ow2.asm:asm:9.5", "downloads": {"artifact": {
      "path": "org/ow2/asm/asm/9.5/asm-9.5.jar", "sha1": "aa", "size": 1, "url": "https://libraries.minecraft.net/a"}}})";
  const char* loader = R"({"name": "org.ow2.asm:asm:9.5", "url": "https://maven.fabricmc.net/", "sha1": "bb"})";
  // The loader's library is passed first, so its hash bb is kept and the other entry gives
  // nothing. The order of the calls alone decides, which means a caller has to pass the preferred
  // libraries first.
  const auto first = item_of(loader, seen);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->hash, "bb");
  EXPECT_EQ(item_of(vanilla, seen), std::nullopt);
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
