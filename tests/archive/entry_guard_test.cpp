/*
 * Drives path parsing and the entry guard by name alone, with no files on disk. parse_entry_path
 * splits a raw name into folder names or refuses it, and EntryGuard judges plain entries, symlinks
 * and hard links. The guard keeps the symlinks it has admitted, so an answer can depend on earlier
 * calls and a test of that must admit the link first.
 */
#include "core/archive/entry_guard.hpp"

#include <gtest/gtest.h>

namespace qm::core {
namespace {

TEST(ParseEntryPath, DropsEmptyAndDotNames) {
  EXPECT_EQ(parse_entry_path("./a//b/./c/"), (EntryPath{"a", "b", "c"}));
  EXPECT_EQ(parse_entry_path("./"), EntryPath{});
  EXPECT_EQ(parse_entry_path("a\\b"), (EntryPath{"a", "b"}));
  EXPECT_EQ(parse_entry_path("a..b/..c"), (EntryPath{"a..b", "..c"}));
}

TEST(ParseEntryPath, RefusesAbsoluteAndUpwardPaths) {
  for (const char* path :
       {"/etc/passwd", "\\x", "C:/x", "c:x", "..", "a/../b", "a\\..\\b", "\\\\server\\share\\x"}) {
    EXPECT_FALSE(parse_entry_path(path).has_value()) << path;
  }
}

TEST(EntryGuard, ResolvesSymlinkTargetsFromTheLinksFolder) {
  EntryGuard guard;
  // The link sits in a/b, so two steps up reach the root and leave c. From a/n below, the same
  // target climbs above the root and is refused.
  EXPECT_TRUE(guard.admit_symlink("a/b/l", "../../c").has_value());
  EXPECT_TRUE(guard.admit_symlink("a/m", "./x/../y").has_value());
  EXPECT_FALSE(guard.admit_symlink("a/n", "../../c").has_value());
  EXPECT_FALSE(guard.admit_symlink("a/o", "").has_value());
}

TEST(EntryGuard, NothingGoesThroughALinkOfTheArchiveWhateverItsCase) {
  EntryGuard guard;
  ASSERT_TRUE(guard.admit_symlink("jdk/Lib", "real").has_value());
  // Lib and lib count as one name here, because a file system that ignores case would follow the
  // link for either.
  EXPECT_FALSE(guard.admit_plain("jdk/lib/file").has_value());
  EXPECT_FALSE(guard.admit_symlink("jdk/x", "LIB/y").has_value());
  EXPECT_FALSE(guard.admit_hardlink("jdk/h", "jdk/lib").has_value());
  EXPECT_TRUE(guard.admit_plain("jdk/Lib").has_value()) << "replacing the link itself is fine";
  EXPECT_TRUE(guard.admit_plain("jdk/library").has_value());
}

TEST(EntryGuard, HardLinksNameAnotherEntry) {
  EntryGuard guard;
  const auto link = guard.admit_hardlink("jdk/bin/java2", "./jdk/bin/java");
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->path, (EntryPath{"jdk", "bin", "java2"}));
  EXPECT_EQ(link->target, (EntryPath{"jdk", "bin", "java"}));
  EXPECT_FALSE(guard.admit_hardlink("jdk/h", "/etc/passwd").has_value());
  EXPECT_FALSE(guard.admit_hardlink("jdk/h", "./").has_value());
}

}  // namespace
}  // namespace qm::core
