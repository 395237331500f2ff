// The developer driver run as a child process, as a developer runs it: install_modpack puts a
// signed Fabric modpack into a new instance, then play_server starts the fake game on that
// instance, told to join the manifest's server. Runs on its own keyring, where the sign-in lives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/instances/store.hpp"
#include "desktop/state/token_store.hpp"
#include "platform/credentials.hpp"
#include "tests/support/modpack/command_fixture.hpp"
#include "tests/support/modpack/modpack_fixture.hpp"
#include "tests/support/game_events.hpp"
#include "tests/support/game_services.hpp"
#include "tests/support/qm_invoke_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {
namespace {

using testing::Contains;
using testing::StartsWith;

// A run's "event" lines as their messages, and its answer: the last line.
struct PlayRun {
  int exit = -1;
  std::vector<std::string> events;
  std::string answer;
  std::string err;
};

class ServerPlayDriver : public QmInvokeTest {
 protected:
  ServerPlayDriver() : QmInvokeTest(QM_INVOKE_TEST_KEY, steve_settings) {
    write_services_file(services_file, service_addresses(fake));
  }

  PlayRun invoke(std::string command, std::string args) {
    auto run = QmInvokeTest::invoke({std::move(command), std::move(args)});
    PlayRun play;
    play.exit = run.exit;
    play.err = std::move(run.err);
    if (!run.lines.empty()) play.answer = run.lines.back();
    for (std::size_t i = 0; i + 1 < run.lines.size(); ++i) {
      EXPECT_THAT(run.lines[i], StartsWith("event ")) << run.lines[i];
      play.events.push_back(run.lines[i].substr(6));
    }
    return play;
  }

  FakeGameServices fake;
};

TEST_F(ServerPlayDriver, InstallsASignedFabricModpackThenJoinsItsServerThroughTheSignedAddress) {
  // Only a throw-away credential store may receive the test's sign-in.
  ASSERT_TRUE(has_private_credential_store()) << private_credential_store_hint;
  ASSERT_TRUE(platform::write_credential(desktop::refresh_token_credential(), "refresh-1"));

  fake.serve_fabric();
  const Pack pack{.version = "2.4.0",
                  .minecraft = game_version,
                  .loader = {"fabric", fabric_version},
                  .files = {{"mods/island.jar", "island"}, {"mods/map.jar", "map", true, false}},
                  .server = PackServer{"skyblock-one", "play.example.net", 25570}};
  publish_pack(fake.server, pack, "latest");
  publish_pack(fake.server, pack, "2.4.0");
  fake.server.answer("/api/v1/servers/skyblock-one",
                     Answer::with_body(200, R"({"slug":"skyblock-one","name":"Skyblock One","address":"10.0.0.9",)"
                                            R"("port":1111,"modpack":{"slug":"skyblock","version":"2.4.0"}})"));

  const auto installed = invoke("install_modpack", R"({"slug":"skyblock","version":null,"instanceId":null,"name":"Sky"})");
  EXPECT_EQ(installed.exit, 0) << installed.err;
  EXPECT_THAT(installed.answer, StartsWith(R"(ok {"id":"sky","name":"Sky","version":"1.20.1","loader":{"kind":"fabric")"));
  EXPECT_EQ(kind_runs(read_events(installed.events)),
            (std::vector<std::string>{"install:metadata", "install:files", "install:done"}));
  EXPECT_EQ(read_file(data / "instances/sky/minecraft/mods/island.jar"), "island");
  EXPECT_EQ(read_file(data / "instances/sky/minecraft/mods/map.jar.disabled"), "map");

  const auto played = invoke("play_server", R"({"slug":"skyblock-one"})");
  EXPECT_EQ(played.exit, 0) << played.err;
  EXPECT_EQ(played.answer, R"(ok {"code":0,"crashReport":null})");
  const auto seen = read_events(played.events);
  const auto out = log_lines(seen, "stdout");
  EXPECT_THAT(out, Contains("arg --quickPlayMultiplayer"));
  EXPECT_THAT(out, Contains("arg play.example.net:25570"));
  EXPECT_THAT(out, Contains(StartsWith("loader ")));
  EXPECT_EQ(kind_runs(seen).back(), "exited");
  // The instance install_modpack made is the one played: no second one.
  EXPECT_EQ(core::scan_instances(data)->size(), 1u);
  EXPECT_TRUE(core::read_instance(data, "sky")->last_played);
}

}  // namespace
}  // namespace qm::test
