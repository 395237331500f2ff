/*
 * Runs four ways of writing an instance's file and compares the paths flushed during each with the
 * exact expected list. The cases share one data folder and the instance made at the start, apart
 * from the create case, which makes a second one.
 */
#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "core/instances/edit.hpp"
#include "core/instances/store.hpp"
#include "tests/support/fsync/fsync_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
using qm::test::FsyncLog;

// "instance.json" is the player's own: every way it is written flushes it, then its folder.
TEST(InstanceFile, EveryWriteIsFlushedToDisk) {
  qm::test::TempDir data;
  const auto made = create_instance_on_disk(data.path(), "Survival", "1.20.1", {});
  ASSERT_TRUE(made) << made.error().message();
  // Changes nothing and succeeds, so the update case shows that an unchanged instance is still
  // written and flushed.
  const auto keep = [](Instance&) -> std::expected<void, CoreError> { return {}; };
  const struct {
    const char* name;
    std::function<std::expected<Instance, CoreError>()> write;
  } writes[] = {
      {"create", [&] { return create_instance_on_disk(data.path(), "Creative", "1.20.1", {}); }},
      {"rename", [&] { return rename_instance(data.path(), made->id, "Hardcore"); }},
      {"memory", [&] { return set_instance_memory(data.path(), made->id, *InstanceMemory::from_mb(4096)); }},
      {"update", [&] { return update_instance(data.path(), made->id, keep); }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.name);
    // Opened inside the loop, so each case is checked against its own log.
    const FsyncLog log;
    const auto written = w.write();
    ASSERT_TRUE(written) << written.error().message();
    const std::string folder = "instances/" + written->id;
    // The list is ordered: the temporary file is flushed first and the folder after it. The folder
    // flush is what makes the new directory entry last.
    EXPECT_EQ(log.flushed_below(data.path()), (std::vector<std::string>{folder + "/instance.json.*.tmp", folder}));
  }
}

}  // namespace
