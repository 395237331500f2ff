#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modpack_install/install_fixture.hpp"
#include "tests/support/fsync/fsync_log.hpp"

namespace qm::test {
namespace {

// The record and the instance are the player's own and flushed; the downloaded files, checked by
// their digests on every install, are not.
TEST_F(InstallFiles, TheRecordAndTheInstanceAreFlushedTheDownloadsAreNot) {
  const Pack pack{.files = {{"mods/b.jar", "bee"}, {"config/a.toml", "a=1"}}};
  const FsyncLog log;
  auto installed = install(pack);
  ASSERT_TRUE(installed) << installed.error().message();
  const std::string folder = "instances/" + instance.id;
  EXPECT_EQ(log.flushed_below(data),
            (std::vector<std::string>{folder + "/modpack-files.json.*.tmp", folder, folder + "/instance.json.*.tmp",
                                      folder}));
}

}  // namespace
}  // namespace qm::test
