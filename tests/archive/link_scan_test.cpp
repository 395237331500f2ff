/*
 * Builds small folders of real symlinks and asks check_links_stay_inside whether each one resolves
 * within its folder. A layout that fails must be reported as a bad archive, while a folder that
 * can't be read is an Io error. The archive path passed in need not exist, as it serves to name
 * the source in the error.
 */
#include "core/archive/link_scan.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/system.hpp"
#include "tests/support/links.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

struct Layout {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // path below the folder, target
  bool inside;
};

// Links are made straight on disk, past any entry check, so only the scan judges them. The scan
// serves systems whose runtimes hold links; elsewhere every link entry is refused before it.
TEST(CheckLinksStayInside, ResolvesEveryLinkOnTheWay) {
  if (!platform::runtime_archive_links_allowed(platform::current_platform())) {
    GTEST_SKIP() << qm::test::no_runtime_links_here;
  }
  // Following links differs from tidying the text of a path. In "a chain that leaves",
  // x/y/b/../../../ESC looks like ESC inside the folder, but x/y/b leads to the folder itself, so
  // the three steps up end outside. In the last case b is the folder, so b/.. is already outside,
  // and coming back through folder/f does not excuse it.
  const std::vector<Layout> layouts = {
      {"a plain inner link", {{"legal/x/LICENSE", "../base/LICENSE"}}, true},
      {"a dangling inner link", {{"lib/l", "../missing/file"}}, true},
      {"a chain that stays inside", {{"bin/java", "../cur/bin/java"}, {"cur", "v/17"}}, true},
      {"a loop, which never resolves", {{"a", "b"}, {"b", "a"}}, false},
      {"an absolute target", {{"bin/java", "/usr/bin/java"}}, false},
      {"one step above the folder", {{"l", ".."}}, false},
      {"a chain that leaves", {{"a", "x/y/b/../../../ESC"}, {"x/y/b", "../.."}}, false},
      {"a chain that leaves and comes back", {{"a", "b/../folder/f"}, {"b", "."}}, false},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    TempDir temp;
    const fs::path folder = temp / "folder";
    fs::create_directories(folder / "legal" / "base");
    for (const auto& [path, target] : layout.links) {
      // A link may sit several levels down, as legal/x/LICENSE does, and create_symlink does not
      // make missing parents.
      fs::create_directories((folder / path).parent_path());
      fs::create_symlink(target, folder / path);
    }
    const auto checked = core::check_links_stay_inside(folder, temp / "runtime.tar.gz");
    EXPECT_EQ(checked.has_value(), layout.inside) << (checked ? "" : checked.error().message());
    if (!checked) {
      const auto* bad = checked.error().get<core::err::BadArchive>();
      ASSERT_NE(bad, nullptr) << checked.error().message();
      EXPECT_EQ(bad->path, temp / "runtime.tar.gz");
    }
  }
}

TEST(CheckLinksStayInside, AFolderThatCannotBeWalkedIsIo) {
  TempDir temp;
  const auto checked = core::check_links_stay_inside(temp / "missing", temp / "runtime.zip");
  ASSERT_FALSE(checked.has_value());
  const auto* io = checked.error().get<core::err::Io>();
  ASSERT_NE(io, nullptr) << checked.error().message();
  // The error names the folder that was walked, not the archive it came from.
  EXPECT_EQ(io->path, temp / "missing");
}

}  // namespace
}  // namespace qm::test
