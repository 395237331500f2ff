#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs.hpp"
#include "tests/support/fsync/fsync_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
using qm::test::FsyncLog;
using qm::test::TempDir;

// The temporary file is flushed under its own name, so before the rename; the folder after it.
TEST(ReplaceFile, OnlyFlushedFilesReachTheDiskBeforeTheCallReturns) {
  const struct {
    const char* name;
    Durability durability;
    std::vector<std::string> flushed;
  } cases[] = {
      {"flushed", Durability::flushed, {"nested/doc.json.*.tmp", "nested"}},
      {"cached", Durability::cached, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto target = dir / "nested" / "doc.json";
    const FsyncLog log;
    ASSERT_TRUE(replace_file(target, "{}", c.durability));
    EXPECT_EQ(log.flushed_below(dir.path()), c.flushed);
    EXPECT_EQ(qm::test::read_file(target), "{}");
  }
}

}  // namespace
