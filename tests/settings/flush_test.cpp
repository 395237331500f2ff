#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.hpp"
#include "tests/support/fsync/fsync_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// "settings.json" is the player's own: stored, it is flushed before the rename and its folder after.
TEST(Settings, StoringFlushesTheFileAndItsFolder) {
  const struct {
    const char* name;
    const char* before;  // null: no file yet
  } cases[] = {{"no file yet", nullptr}, {"over a file that does not read", "{"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qm::test::TempDir data;
    if (c.before != nullptr) qm::test::write_file(data / "settings.json", c.before);
    const qm::test::FsyncLog log;
    ASSERT_TRUE(qm::core::store_settings(data.path(), qm::core::Settings{}));
    EXPECT_EQ(log.flushed_below(data.path()), (std::vector<std::string>{"settings.json.*.tmp", "."}));
  }
}

}  // namespace
