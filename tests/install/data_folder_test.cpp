#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/fs.hpp"
#include "core/install/install.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/game_events.hpp"
#include "tests/support/runtime_helpers.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tiny_version.hpp"

namespace {

using namespace qm::core;
using namespace qm::test;
namespace fs = std::filesystem;

// A user whose name is not ASCII has a data folder that is not either; every file the install
// writes, downloads and reads back lies below it.
TEST(InstallDataFolder, AFolderNamedOutsideAsciiHoldsTheWholeInstall) {
  TempDir home;
  const auto data = home.path() / u8"Ünïcødé Пользователь" / "data";
  ASSERT_TRUE(create_folders(data));
  place_java(data, 8);
  TinyVersion tiny;
  qm::net::HttpClient client;
  RecordingChannel channel;

  const auto installed =
      install_version(client, data, tiny_id, loader::Vanilla{}, 0, qm::platform::current_platform(), channel, tiny.services());
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_EQ(read_file(data / "versions/9.9/9.9.jar"), "not much of a game");
  EXPECT_TRUE(fs::is_regular_file(data / "versions/9.9/9.9.json"));
  EXPECT_EQ(installed->java, data / "java/8/bin" / qm::platform::java_executable_name(qm::platform::current_platform()));

  // The saved document is read back from there when the manifest is out of reach.
  RefusingPort refusing;
  auto offline = tiny.services();
  offline.game.version_manifest_base = refusing.base_url();
  RecordingChannel again;
  const auto reinstalled =
      install_version(client, data, tiny_id, loader::Vanilla{}, 0, qm::platform::current_platform(), again, offline);
  ASSERT_TRUE(reinstalled) << reinstalled.error().message();
  EXPECT_EQ(reinstalled->version.id, tiny_id);
}

}  // namespace
