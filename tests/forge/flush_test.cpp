/*
 * Installs Forge from a fake server and checks which paths below the data folder were flushed to
 * disk, and in what order. The served installer lists no libraries and no processors, which keeps
 * the install down to the installer, its document and the marker.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/forge/forge.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/fsync/fsync_log.hpp"
#include "tests/support/installer_jars.hpp"
#include "tests/support/recording_channel.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

constexpr const char* installer_path =
    "/forge/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar";

// The marker says the version is installed and is flushed; the installer, its document and the
// libraries are fetched or made again when they are missing or wrong.
TEST(ForgeMarker, OnlyTheMarkerIsFlushed) {
  FakeHttpServer server;
  const std::string installer = installer_jar(R"({"libraries":[]})",
                                              {ArchiveEntry::file("version.json", R"({"id":"f","inheritsFrom":"1.20.1","mainClass":"m"})")});
  server.answer(installer_path, Answer::with_body(200, installer));
  // The digest is taken from the very bytes served above; the two answers have to change together.
  server.answer(std::string(installer_path) + ".sha1", Answer::with_body(200, sha1_hex(installer)));
  TempDir data;
  net::HttpClient client;
  const core::LoaderServices services{.fabric_meta = "", .quilt_meta = "", .forge_maven = server.url("/forge"),
                                      .neoforge_maven = server.url("/neo")};
  RecordingChannel channel;
  core::InstallReporter reporter{channel};
  const core::ForgeInstall install{.data_dir = data.path(), .game_version = "1.20.1", .loader_version = "47.2.0"};

  const FsyncLog log;
  const auto profile = core::install_forge(client, services, install, reporter);
  ASSERT_TRUE(profile) << profile.error().message();
  // The order matters: first the temporary file with the marker's contents, then the folder, which
  // makes the new name in it durable. The `*` covers the changing part of the temporary name.
  EXPECT_EQ(log.flushed_below(data.path()),
            (std::vector<std::string>{"versions/forge-1.20.1-47.2.0/.installed.*.tmp", "versions/forge-1.20.1-47.2.0"}));
}

}  // namespace
}  // namespace qm::test
