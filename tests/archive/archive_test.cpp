/*
 * Builds small archives, unpacks them in a temporary folder and checks what is on disk afterwards,
 * for ZIP and tar.gz alike. The shared fixture writes the entries, runs the unpacking and compares
 * the runtime folder, the work folder beside it and the error. An old runtime laid down beforehand
 * must survive a refusal and give way to a success. Tests for kept links are skipped where the
 * current system's runtimes hold none, while the Windows rules run everywhere because the platform
 * is passed in as a value.
 */
#include "core/java/archive.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/error.hpp"
#include "platform/system.hpp"
#include "tests/support/archive_maker.hpp"
#include "tests/support/links.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using core::ArchiveKind;
using Type = ArchiveEntry::Type;

class UnpackTest : public ::testing::TestWithParam<ArchiveKind> {
 protected:
  void write_archive(const std::vector<ArchiveEntry>& entries) {
    write_file(archive, make_archive(GetParam(), entries));
  }
  std::expected<void, core::CoreError> unpack() {
    // The platform is read at the time of the call, so a test can change the member first to
    // unpack by another system's rules.
    return core::unpack_runtime_archive(archive, destination, GetParam(), platform);
  }
  // A failed ASSERT in here leaves only this helper, and the test that called it goes on. The code
  // is optional because a damaged archive, unlike a refused entry, has no fixed one to compare.
  void expect_archive_failure(const std::expected<void, core::CoreError>& result,
                              std::optional<std::error_code> tar_code = std::nullopt) {
    ASSERT_FALSE(result.has_value());
    expect_failure_naming(result.error(), GetParam(), archive, tar_code);
  }
  // The checks of single links and of links together are the rules of systems whose runtimes hold links.
  bool links_kept() const { return platform::runtime_archive_links_allowed(platform); }
  // Unpacks each case the archive kind can hold over an old runtime, which every refusal keeps.
  template <class Case, class Check>
  void expect_each_refused(const std::vector<Case>& cases, Check check) {
    // Written once before the loop. Since no case may succeed, the same file must still be there
    // after each of them.
    write_file(destination / "bin" / "java", "old runtime");
    for (const auto& c : cases) {
      // These cases use hard links, which a ZIP cannot hold, so building the archive would make no
      // sense.
      if (c.tar_only && GetParam() == ArchiveKind::zip) continue;
      SCOPED_TRACE(c.name);
      write_archive(c.entries);
      const auto result = unpack();
      ASSERT_FALSE(result.has_value());
      check(c, result.error());
      EXPECT_EQ(read_file(destination / "bin" / "java"), "old runtime");
    }
  }

  platform::Platform platform = platform::current_platform();
  // Must stay above the three paths, which are built from it: members are initialised in the order
  // they are declared.
  TempDir temp;
  fs::path archive = temp / "java" / "17.download";
  fs::path destination = temp / "java" / "17";
  // The work folder lies beside the runtime folder, so an entry that climbs one step out of it
  // lands in "java". The tests look for escaped files there, and expect this folder to be gone
  // after every run they check for it.
  fs::path work = temp / "java" / "17.unpack";
};

TEST_P(UnpackTest, SingleTopFolderBecomesTheRuntimeWithItsModes) {
  // Named as this system's runtimes name it: where files have no modes (Windows) the name makes the program.
  const std::string java(platform::java_executable_name(platform));
  // The top folder has a name unlike the destination's. It must vanish, so that "bin" and "lib"
  // lie directly in the runtime folder.
  write_archive(runtime_entries("jdk-17.0.9+9-jre", java));
  ASSERT_TRUE(unpack().has_value());

  EXPECT_EQ(read_file(destination / "bin" / java), "#!/bin/sh\necho runtime\n");
  EXPECT_EQ(fs::file_size(destination / "lib" / "modules"), 200000u);
  const auto perms = fs::status(destination / "bin" / java).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  // The program check alone would pass if every file were made executable, so a plain file is
  // checked too.
  EXPECT_EQ(fs::status(destination / "release").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::exists(archive)) << "the archive is the caller's to delete";
}

struct LayoutCase {
  const char* name;
  std::vector<ArchiveEntry> entries;
  std::vector<std::string> expected;  // files below the destination
};

TEST_P(UnpackTest, TopLevelDecidesTheRuntimeRoot) {
  // A single folder at the top is dropped and its content becomes the runtime. Anything else is
  // kept whole: with "jdk" and "readme.txt" side by side the program stays at "jdk/bin/java", and
  // a lone file is no folder to drop. In the last case the entry "./" stands for the root itself.
  // Taking it for a top folder would go wrong, so "bin" and "lib" count as two entries at the top.
  const std::vector<LayoutCase> cases = {
      {"bin and lib at the top",
       {ArchiveEntry::file("bin/java", "j", 0755), ArchiveEntry::file("lib/modules", "m")},
       {"bin/java", "lib/modules"}},
      {"one folder and a loose file",
       {ArchiveEntry::file("jdk/bin/java", "j", 0755), ArchiveEntry::file("readme.txt", "r")},
       {"jdk/bin/java", "readme.txt"}},
      {"a single file", {ArchiveEntry::file("readme.txt", "r")}, {"readme.txt"}},
      {"the folder's own entry is not a top folder",
       {ArchiveEntry::directory("./"), ArchiveEntry::file("./bin/java", "j", 0755),
        ArchiveEntry::file("./lib/modules", "m")},
       {"bin/java", "lib/modules"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_archive(c.entries);
    // The destination is not emptied between the rounds. Each unpacking has to replace the result
    // of the one before.
    ASSERT_TRUE(unpack().has_value());
    for (const auto& file : c.expected)
      EXPECT_TRUE(fs::is_regular_file(destination / file)) << file;
    // Counting the files finds those the list does not name, such as leftovers of the previous
    // case.
    std::size_t count = 0;
    for (const auto& e : fs::recursive_directory_iterator(destination))
      count += e.is_regular_file();
    EXPECT_EQ(count, c.expected.size());
    EXPECT_FALSE(fs::exists(work));
  }
}

TEST_P(UnpackTest, ReplacesTheOldRuntimeAndAStaleWorkFolder) {
  write_file(destination / "old" / "file", "old");
  // A work folder can remain when an earlier run was cut short. If it were reused as it is, this
  // file would stand beside the top folder and could end up in the new runtime.
  write_file(work / "stale", "left by an earlier run");
  write_archive(runtime_entries("jdk-17"));
  ASSERT_TRUE(unpack().has_value());

  EXPECT_FALSE(fs::exists(destination / "old"));
  EXPECT_FALSE(fs::exists(destination / "stale"));
  EXPECT_TRUE(fs::is_regular_file(destination / "bin" / "java"));
  EXPECT_FALSE(fs::exists(work));
}

TEST_P(UnpackTest, TruncatedArchiveFailsAndLeavesTheRuntimeAlone) {
  write_file(destination / "bin" / "java", "old runtime");
  const std::string whole = make_archive(GetParam(), runtime_entries("jdk-17"));
  // Half the archive, all but four bytes, and a mere ten bytes. In a gzip file the last four bytes
  // hold only the length, so there all the file data is present and the archive must still fail.
  // Success may therefore not be declared before the end has been read.
  for (const std::size_t size : {whole.size() / 2, whole.size() - 4, std::size_t{10}}) {
    SCOPED_TRACE(size);
    write_file(archive, std::string_view(whole).substr(0, size));
    expect_archive_failure(unpack());
    EXPECT_EQ(read_file(destination / "bin" / "java"), "old runtime");
  }
}

struct RefusedCase {
  const char* name;
  std::vector<ArchiveEntry> entries;
  bool tar_only = false;  // ZIP has no hard links
};

TEST_P(UnpackTest, RefusesEntriesThatLeaveTheWorkFolder) {
  // A step up counts from where the path has led: "jdk/../../x" enters one folder and leaves two,
  // ending beside the work folder. A link target counts from the link's own folder, so "../../x"
  // in "jdk/l" ends there too. The link "up" looks harmless as text, since "self/.." is the root
  // again, but "self" already points to the root and the step up leaves it. The link "l" stays
  // inside, and what is refused is writing a file through it.
  const std::vector<RefusedCase> cases = {
      {"parent step", {ArchiveEntry::file("../x", "escaped")}},
      {"parent step inside the path", {ArchiveEntry::file("jdk/../../x", "escaped")}},
      {"absolute path", {ArchiveEntry::file((temp / "x").string(), "escaped")}},
      {"symlink upwards",
       {ArchiveEntry::symlink("jdk/l", "../../x"), ArchiveEntry::file("jdk/f", "")}},
      {"absolute symlink", {ArchiveEntry::symlink("jdk/l", temp.path().string())}},
      {"symlink resolving through another link",
       {ArchiveEntry::symlink("self", "."), ArchiveEntry::symlink("up", "self/..")}},
      {"write through a link", {ArchiveEntry::symlink("l", "d"), ArchiveEntry::file("l/x", "")}},
      {"hard link upwards",
       {ArchiveEntry::file("jdk/a", "a"), ArchiveEntry::hardlink("jdk/h", "../x")},
       true},
      {"hard link to a symlink",
       {ArchiveEntry::symlink("jdk/bin/s", "../x"), ArchiveEntry::hardlink("h", "jdk/bin/s")},
       true},
  };
  expect_each_refused(cases, [&](const RefusedCase& c, const core::CoreError& error) {
    // The cases hold only files and links, so any other type means a link. Where runtimes hold no
    // links, the link itself is the reason for the refusal, before it matters where it leads.
    const bool has_link = std::ranges::any_of(c.entries, [](const ArchiveEntry& e) { return e.type != Type::file; });
    const auto fault = has_link && !links_kept() ? core::ArchiveFault::link_refused : core::ArchiveFault::entry_refused;
    expect_failure_naming(error, GetParam(), archive, make_error_code(fault));
    // The two formats report a refused entry as different kinds of error. This text exists only in
    // a BadArchive, so it is checked only when the error is one.
    if (const auto* bad = error.get<core::err::BadArchive>()) {
      EXPECT_TRUE(bad->error.starts_with("entry \"") || bad->error.starts_with("link \"")) << bad->error;
    }
    EXPECT_FALSE(fs::exists(temp / "x"));
    // From "java/17.unpack" the path "../x" leads here, while the absolute path in the table leads
    // to the place checked above.
    EXPECT_FALSE(fs::exists(temp / "java" / "x"));
  });
}

TEST_P(UnpackTest, KeepsLinksThatStayInside) {
  if (!links_kept()) GTEST_SKIP() << qm::test::no_runtime_links_here;
  // The target climbs from "legal/java.xml" to "legal" and goes down into "java.base". Both ends
  // lie inside "jdk", so the relative link still holds after that folder has been dropped.
  write_archive({ArchiveEntry::file("jdk/legal/java.base/LICENSE", "GPL"),
                 ArchiveEntry::symlink("jdk/legal/java.xml/LICENSE", "../java.base/LICENSE"),
                 ArchiveEntry::file("jdk/bin/java", "j", 0755)});
  ASSERT_TRUE(unpack().has_value()) << unpack().error().message();
  const auto link = destination / "legal" / "java.xml" / "LICENSE";
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(link), "GPL");
}

// Everything below the folder, as "/"-separated paths relative to it.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> found;
  // This iterator lists links to folders without going into them, so a link that points back up
  // cannot make it run in circles.
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    found.push_back(e.path().lexically_relative(folder).generic_string());
  }
  // The order of a folder walk is not fixed, and the tests compare whole lists.
  std::ranges::sort(found);
  return found;
}

struct EscapeCase {
  const char* name;
  std::vector<ArchiveEntry> entries;
  std::string link;    // the link the failure names, relative to the runtime folder
  std::string target;
};

// Each link alone stays inside as written; the first resolves through a link the archive makes
// later, or leaves the single top folder that becomes the runtime.
TEST_P(UnpackTest, LinksThatLeaveTogetherFailAndLeaveNothingBehind) {
  if (!links_kept()) GTEST_SKIP() << qm::test::no_runtime_links_here;
  // In the first case "a" goes down five names and up five, which as text ends at the root. But
  // "b" leads to the root itself, so the five steps up start there and leave it. In the second
  // case "b" leads to "jdk", and three steps up from there leave the work folder too. In the
  // third, "../elsewhere" is still inside the work folder, but outside "jdk", which becomes the
  // runtime.
  const std::vector<EscapeCase> cases = {
      {"through a later link",
       {ArchiveEntry::symlink("a", "x/y/z/w/b/../../../../../ESC"),
        ArchiveEntry::symlink("x/y/z/w/b", "../../../.."), ArchiveEntry::file("bin/java", "j", 0755)},
       "a", "x/y/z/w/b/../../../../../ESC"},
      {"the java through a later link",
       {ArchiveEntry::symlink("jdk/bin/java", "x/y/z/b/../../../outside/java"),
        ArchiveEntry::symlink("jdk/bin/x/y/z/b", "../../../.."), ArchiveEntry::file("jdk/release", "r")},
       "bin/java", "x/y/z/b/../../../outside/java"},
      {"out of the top folder that becomes the runtime",
       {ArchiveEntry::file("jdk/bin/java", "j", 0755), ArchiveEntry::symlink("jdk/lib", "../elsewhere")},
       "lib", "../elsewhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_archive(c.entries);
    const auto result = unpack();
    ASSERT_FALSE(result.has_value());
    const auto* bad = result.error().get<core::err::BadArchive>();
    // Both archive kinds must give a BadArchive here, unlike a refused single entry, whose error
    // differs by kind.
    ASSERT_NE(bad, nullptr) << result.error().message();
    // The link is named relative to the runtime folder, so "jdk/bin/java" appears as "bin/java".
    // The target is quoted as the archive wrote it.
    EXPECT_EQ(result.error().message(), "bad archive " + archive.string() + ": link \"" + c.link + "\" to \"" +
                                            c.target + "\" does not resolve inside the unpack folder");
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_FALSE(fs::exists(work));
    // The whole temporary folder is listed, not just the runtime's place, so a file that landed
    // anywhere else in it would be found. Only the archive and its folder may remain.
    EXPECT_EQ(listing(temp.path()), (std::vector<std::string>{"java", "java/17.download"}));
  }
}

TEST_P(UnpackTest, LinksChainedInsideAreKept) {
  if (!links_kept()) GTEST_SKIP() << qm::test::no_runtime_links_here;
  // The program is reached in two hops: "bin/java" leads to "current/bin/java", and "current" to
  // "versions/17". Both links come before the file they lead to, so a missing target cannot be a
  // reason to refuse at the time of writing. The last link never gets a target and is kept all the
  // same, because it points inside.
  write_archive({ArchiveEntry::symlink("jdk/bin/java", "../current/bin/java"),
                 ArchiveEntry::symlink("jdk/current", "versions/17"),
                 ArchiveEntry::file("jdk/versions/17/bin/java", "real java", 0755),
                 ArchiveEntry::symlink("jdk/lib/dangling", "../nowhere")});
  const auto result = unpack();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(fs::is_symlink(destination / "bin" / "java"));
  EXPECT_TRUE(fs::is_symlink(destination / "current"));
  EXPECT_TRUE(fs::is_symlink(destination / "lib" / "dangling"));
  EXPECT_EQ(read_file(destination / "bin" / "java"), "real java");
}

// Renamed into place, a lone top link would make the runtime folder itself point elsewhere.
TEST_P(UnpackTest, ALoneTopLinkIsNotTakenAsTheRuntimeFolder) {
  if (!links_kept()) GTEST_SKIP() << qm::test::no_runtime_links_here;
  // The target "." stays inside, so the link itself is allowed. The question is only whether a
  // lone link at the top counts as a lone folder, and it must not: "jdk" stays a link below a real
  // runtime folder.
  write_archive({ArchiveEntry::symlink("jdk", ".")});
  const auto result = unpack();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_FALSE(fs::is_symlink(destination));
  EXPECT_TRUE(fs::is_symlink(destination / "jdk"));
}

struct LinkCase {
  const char* name;
  std::vector<ArchiveEntry> entries;
  std::string link;  // the first link entry, as the archive names it
  std::string target;
  bool tar_only = false;
};

// Windows runtimes hold no links, and its file library would not see one once written: every link
// entry is refused before anything is written, the chained ones included.
TEST_P(UnpackTest, AWindowsRuntimeRefusesEveryLink) {
  const std::vector<LinkCase> cases = {
      {"a link that stays inside",
       {ArchiveEntry::file("jdk/legal/java.base/LICENSE", "GPL"),
        ArchiveEntry::symlink("jdk/legal/java.xml/LICENSE", "../java.base/LICENSE")},
       "jdk/legal/java.xml/LICENSE", "../java.base/LICENSE"},
      {"through a later link",
       {ArchiveEntry::symlink("a", "x/y/z/w/b/../../../../../ESC"),
        ArchiveEntry::symlink("x/y/z/w/b", "../../../.."), ArchiveEntry::file("bin/java", "j", 0755)},
       "a", "x/y/z/w/b/../../../../../ESC"},
      {"the java through a later link",
       {ArchiveEntry::file("jdk/release", "r"), ArchiveEntry::symlink("jdk/bin/java", "x/y/z/b/../../../outside/java"),
        ArchiveEntry::symlink("jdk/bin/x/y/z/b", "../../../..")},
       "jdk/bin/java", "x/y/z/b/../../../outside/java"},
      {"a lone top link", {ArchiveEntry::symlink("jdk", ".")}, "jdk", "."},
      {"a hard link to a file of the archive",
       {ArchiveEntry::file("jdk/bin/java", "j", 0755), ArchiveEntry::hardlink("jdk/bin/java2", "jdk/bin/java")},
       "jdk/bin/java2", "jdk/bin/java", true},
  };
  // Set before the first unpacking. This makes the test run with the Windows rules on every
  // system, so it needs no skip.
  platform = platform::windows_x86_64();
  expect_each_refused(cases, [&](const LinkCase& c, const core::CoreError& error) {
    expect_failure_naming(error, GetParam(), archive, make_error_code(core::ArchiveFault::link_refused));
    if (const auto* bad = error.get<core::err::BadArchive>()) {
      // The archive's own names are used, with "jdk/" still in front, because the refusal comes
      // before any top folder is dropped. With several links in an archive, the first one is
      // named.
      EXPECT_EQ(bad->error, "link \"" + c.link + "\" to \"" + c.target + "\" refused: runtimes for this system hold no links");
    }
    // The work folder is missing from this list, so it was never made or has been removed. The old
    // runtime has gained no files.
    EXPECT_EQ(listing(temp / "java"), (std::vector<std::string>{"17", "17.download", "17/bin", "17/bin/java"}));
  });
}

TEST_P(UnpackTest, MissingArchiveIsIoNamingIt) {
  // No archive has been written, so the first thing to fail is opening it. The error must carry
  // the archive's path and the system's code, and not call the archive bad.
  const auto result = unpack();
  ASSERT_FALSE(result.has_value());
  const auto* io = result.error().get<core::err::Io>();
  ASSERT_NE(io, nullptr) << result.error().message();
  EXPECT_EQ(io->path, archive);
  EXPECT_EQ(io->error, std::errc::no_such_file_or_directory);
}

// Each test of the fixture runs once for either kind, with the kind's name at the end of the test
// name.
INSTANTIATE_TEST_SUITE_P(Kinds, UnpackTest,
                         ::testing::Values(ArchiveKind::zip, ArchiveKind::tar_gz),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

// Needs no parameter from the fixture, since each row picks its own kind and platform. The
// expected texts are complete, so a change in the wording of either layer shows here.
TEST(UnpackMessages, RefusalSaysWhyAndNamesTheArchive) {
  TempDir temp;
  const auto archive = temp / "17.download";
  const auto escape = ArchiveEntry::file("../x", "");
  const auto link = ArchiveEntry::symlink("jdk/l", "x");
  const struct {
    ArchiveKind kind;
    platform::Platform platform;
    ArchiveEntry entry;
    std::string message;
  } cases[] = {
      {ArchiveKind::tar_gz, platform::current_platform(), escape,
       "I/O error at " + archive.string() + ": archive entry would leave the unpack folder"},
      {ArchiveKind::zip, platform::current_platform(), escape,
       "bad archive " + archive.string() + ": entry \"../x\" would be written outside the unpack folder"},
      {ArchiveKind::tar_gz, platform::windows_x86_64(), link,
       "I/O error at " + archive.string() + ": archive entry is a link, which runtimes for this system never hold"},
      {ArchiveKind::zip, platform::windows_x86_64(), link,
       "bad archive " + archive.string() + ": link \"jdk/l\" to \"x\" refused: runtimes for this system hold no links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Overwrites the archive of the round before, which a refusal leaves in place.
    write_file(archive, make_archive(c.kind, {c.entry}));
    const auto result = core::unpack_runtime_archive(archive, temp / "17", c.kind, c.platform);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.message);
  }
}

}  // namespace
}  // namespace qm::test
