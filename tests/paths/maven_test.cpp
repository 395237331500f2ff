/*
 * Checks how library coordinates become file paths, keys and download addresses. maven_path turns
 * group, artifact, version and optional classifier and extension into a repository path, or
 * refuses with an empty optional. loader_library_artifact puts that path behind a repository
 * address and fails when the path does. library_key works on the text alone and gives a key even
 * for incomplete coordinates.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/paths.hpp"

namespace core = qm::core;

namespace {

// The classifier is the separate argument of maven_path, not the one written in the coordinate.
// The refusal tables leave path empty, because their loops compare with nullopt directly.
struct MavenCase {
  std::string_view coordinate;
  std::optional<std::string_view> classifier;
  std::optional<std::string> path;
};

TEST(MavenPath, BuildsTheRepositoryLayout) {
  const MavenCase cases[] = {
      {"net.fabricmc:fabric-loader:0.16.0", {},
       "net/fabricmc/fabric-loader/0.16.0/fabric-loader-0.16.0.jar"},
      {"net.minecraftforge:forge:1.20.1-47.2.0:installer", {},
       "net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar"},
      {"org.lwjgl:lwjgl:3.3.1", "natives-windows",
       "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
      {"org.lwjgl:lwjgl:3.3.1:natives-linux", "natives-windows",
       "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
      {"a:b:c@zip", {}, "a/b/c/b-c.zip"},
      {"a:b:c:", {}, "a/b/c/b-c-.jar"},
      {"a.b.c:d:e@", {}, "a/b/c/d/e/d-e."},
      {"a:b:c:x@tar.gz", {}, "a/b/c/b-c-x.tar.gz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::maven_path(c.coordinate, c.classifier), c.path) << c.coordinate;
  }
}

TEST(MavenPath, RefusesMalformedCoordinates) {
  // Three to four parts are needed, with group, artifact and version not empty. The classifier "."
  // is refused by itself, although the file name it would lead to, "b-c-..jar", is an ordinary
  // one.
  const MavenCase cases[] = {
      {"a:b", {}, {}},           {":b:c", {}, {}},        {"a::c", {}, {}},
      {"a:b:", {}, {}},          {"a:b:c:d:e", {}, {}},   {"", {}, {}},
      {"abc", {}, {}},           {"a:b:c:.", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(core::maven_path(c.coordinate), std::nullopt) << c.coordinate;
}

// Each would put the file outside the libraries folder, or open something else on Windows.
TEST(MavenPath, RefusesWhatWouldLeaveTheLibrariesFolder) {
  // Group levels, artifact, version, classifier and extension are all covered. With the extension
  // "x/../../../y" the file would land at a/y instead of below a/b/c. The texts with a NUL need
  // their explicit lengths, or the byte and what follows it would be lost.
  const MavenCase cases[] = {
      {"..:b:c", {}, {}},
      {"a:..:c", {}, {}},
      {"a:b:..", {}, {}},
      {"a:b:c:..", {}, {}},
      {"a/b:c:d", {}, {}},
      {"a:b\\..:c", {}, {}},
      {".a:b:c", {}, {}},       // group path would begin with "/"
      {"a..b:c:d", {}, {}},     // empty group level
      {"a.:b:c", {}, {}},
      {"a:b:c@x/../../../y", {}, {}},
      {"a:b:c@x\\y", {}, {}},
      {"a:b:c@jar:stream", {}, {}},
      {"a:b:c", "../../x", {}},
      {"a:b:c", "x\\y", {}},
      {std::string_view("a:b\0:c", 6), {}, {}},
      {"a:b:c", std::string_view("x\0", 2), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::maven_path(c.coordinate, c.classifier), std::nullopt) << c.coordinate;
  }
}

TEST(LibraryKey, KeepsGroupArtifactAndClassifier) {
  // The version is dropped so that two versions of a library share a key. A fifth field is dropped
  // too. An "@zip" goes with the version when it stands there, but stays when it is part of the
  // classifier. Missing fields count as empty, so "g" becomes "g:" and the empty text ":".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"g:a:1.0", "g:a"},
      {"g:a:1.0:natives-linux", "g:a:natives-linux"},
      {"g:a:1.0:natives-linux:extra", "g:a:natives-linux"},
      {"g:a:1.0@zip", "g:a"},
      {"g:a:1.0:natives@zip", "g:a:natives@zip"},
      {"g:a", "g:a"},
      {"g", "g:"},
      {"", ":"},
  };
  for (const auto& [coordinate, key] : cases) {
    EXPECT_EQ(core::library_key(coordinate), key) << coordinate;
  }
}

TEST(LoaderLibraryArtifact, JoinsTheRepositoryAndTheMavenPath) {
  const core::LoaderArtifact expected{
      "net/fabricmc/fabric-loader/0.16.0/fabric-loader-0.16.0.jar",
      "https://maven.fabricmc.net/net/fabricmc/fabric-loader/0.16.0/fabric-loader-0.16.0.jar",
      "ABCDEF0123", 12345};
  // No slash, one or three at the end of the repository address must all give the same URL, with a
  // single slash before the path.
  for (auto base : {"https://maven.fabricmc.net", "https://maven.fabricmc.net/",
                    "https://maven.fabricmc.net///"}) {
    EXPECT_EQ(core::loader_library_artifact(
                  {"net.fabricmc:fabric-loader:0.16.0", base, "ABCDEF0123", 12345}),
              expected)
        << base;
  }
}

// A missing size is no reason to refuse, unlike a missing address or hash.
TEST(LoaderLibraryArtifact, SizeDefaultsToZero) {
  const auto artifact = core::loader_library_artifact({"a:b:c", "https://r/", "00", {}});
  ASSERT_TRUE(artifact);
  EXPECT_EQ(artifact->size, 0u);
  EXPECT_EQ(artifact->url, "https://r/a/b/c/b-c.jar");
}

// Each row spoils one thing: no hash, no address, too few parts in the name, then a group that
// would climb out of the folder.
TEST(LoaderLibraryArtifact, NeedsUrlShaAndAValidName) {
  EXPECT_EQ(core::loader_library_artifact({"a:b:c", "https://r/", {}, 1}), std::nullopt);
  EXPECT_EQ(core::loader_library_artifact({"a:b:c", {}, "00", 1}), std::nullopt);
  EXPECT_EQ(core::loader_library_artifact({"a:b", "https://r/", "00", 1}), std::nullopt);
  EXPECT_EQ(core::loader_library_artifact({"..:b:c", "https://r/", "00", 1}), std::nullopt);
}

}  // namespace
