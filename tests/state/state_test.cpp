// AppState::create: where the data folder is, how start-up absorbs a bad settings file, the proxy
// choice and user agent of the HTTP client, the API client's addresses, and the game-session guard.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/state/session.hpp"
#include "platform/folders.hpp"
#include "tests/support/desktop/state_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/recording_proxy.hpp"
#include "tests/support/scoped_env.hpp"

namespace {

namespace fs = std::filesystem;
using qm::desktop::AppState;
using qm::desktop::CommandError;
using qm::log::Level;
using qm::net::ProxyMode;
using qm::test::LogCapture;
using qm::test::StateFixture;
using qm::test::state_with_data_dir;
using qm::test::TempDir;

constexpr std::string_view state_target = "quillmarsh_launcher_lib::state";

TEST(SystemDataDir, IsTheRoamingFolderJoinedWithTheProductFolders) {
#if defined(_WIN32)
  // Windows names the roaming folder itself (platform_windows checks which it is).
  const auto roaming = qm::platform::roaming_data_dir();
  ASSERT_TRUE(roaming);
  EXPECT_EQ(qm::desktop::system_data_dir(), *roaming / "Quillmarsh" / "Quillmarsh" / "data");
#else
  qm::test::ScopedEnv env;
  env.set("XDG_DATA_HOME", "/roaming");
  // A different cache folder, so that a path built on the wrong variable would show up as /local.
  env.set("XDG_CACHE_HOME", "/local");
  EXPECT_EQ(qm::desktop::system_data_dir(), fs::path("/roaming/Quillmarsh/Quillmarsh/data"));
#endif
}

// Creation succeeds without a folder: the cause is logged once as an error, and the same text
// comes back later from each command called here.
TEST(AppStateCreate, WithoutADataFolderLogsItTakesTheDefaultsAndEveryDataCommandAnswersDisk) {
  LogCapture log;
  const auto state = state_with_data_dir(std::nullopt);
  const auto errors = log.with_message("no data directory", Level::error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].target, state_target);
  EXPECT_EQ(errors[0].field("error"), "could not determine the user's data directory");
  EXPECT_EQ(state->proxy_mode, ProxyMode::system);
  EXPECT_FALSE(state->data_dir);

  qm::test::DispatchHarness shell(qm::test::state_table(state));
  const qm::desktop::Answer disk = CommandError{"disk", "could not determine the user's data directory"};
  // No instance "a" exists, yet each answer must be the disk error, not one about the instance or
  // its arguments.
  const std::pair<const char*, const char*> calls[] = {
      {"get_settings", "{}"},
      {"save_settings", R"({"settings":{}})"},
      {"list_instances", "{}"},
      {"create_instance", R"({"name":"A","version":"1.20.1","loader":{"kind":"vanilla"}})"},
      {"rename_instance", R"({"instanceId":"a","name":"B"})"},
      // The data folder is checked before the memory range.
      {"set_instance_memory", R"({"instanceId":"a","memoryMb":1})"},
      {"delete_instance", R"({"instanceId":"a"})"},
      {"list_mods", R"({"instanceId":"a"})"},
      {"set_mod_enabled", R"({"instanceId":"a","fileName":"x.jar","enabled":true})"},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(shell.call(name, args), disk) << name;
}

struct StartUpSettingsCase {
  const char* what;
  std::optional<std::string> settings;  // none: no file
  ProxyMode mode;
  // Expected address with surrounding white space removed, or empty when the file gives none or is
  // rejected as a whole.
  std::string proxy_url;
  // The log spells the mode with a capital, unlike the settings file: "off" there is "Off" here.
  std::string logged_mode;
};

TEST(AppStateCreate, ReadsTheProxyChoiceAndTakesTheDefaultsForAnyBadFileWithoutAWord) {
  // Each rejected file carries "off" or "Off", so falling back to system is visible. One bad part
  // drops the whole file: with "memoryMb":"lots" the valid "off" is lost too, and a repeated key
  // is refused even when both values agree.
  const StartUpSettingsCase cases[] = {
      {"no file", std::nullopt, ProxyMode::system, "", "System"},
      {"manual", R"({"proxyMode":"manual","proxyUrl":"  http://127.0.0.1:7890 \n"})", ProxyMode::manual,
       "http://127.0.0.1:7890", "Manual"},
      {"address kept whatever the mode", R"({"proxyMode":"off","proxyUrl":" socks5://h:1 "})", ProxyMode::off,
       "socks5://h:1", "Off"},
      {"unknown keys ignored", R"({"theme":"dark","proxyMode":"off"})", ProxyMode::off, "", "Off"},
      {"malformed", R"({"proxyMode":"off")", ProxyMode::system, "", "System"},
      {"wrong type", R"({"proxyMode":"off","memoryMb":"lots"})", ProxyMode::system, "", "System"},
      {"unknown mode", R"({"proxyMode":"Off","proxyUrl":"x"})", ProxyMode::system, "", "System"},
      {"repeated key", R"({"proxyMode":"off","proxyMode":"off"})", ProxyMode::system, "", "System"},
      {"trailing text", R"({"proxyMode":"off"} x)", ProxyMode::system, "", "System"},
      {"out of range values are not checked", R"({"proxyMode":"off","memoryMb":1})", ProxyMode::off, "", "Off"},
  };
  for (const auto& c : cases) {
    TempDir temp;
    if (c.settings) qm::test::write_file(temp / "settings.json", *c.settings);
    LogCapture log;
    const auto state = state_with_data_dir(temp.path());
    EXPECT_EQ(state->proxy_mode, c.mode) << c.what;
    EXPECT_EQ(state->proxy_url, c.proxy_url) << c.what;
    const auto network = log.with_message("network", Level::info);
    // ASSERT guards the index below, and a failure here ends the whole test, leaving later cases
    // unrun.
    ASSERT_EQ(network.size(), 1u) << c.what;
    EXPECT_EQ(network[0].target, state_target) << c.what;
    EXPECT_EQ(network[0].field("proxy"), c.logged_mode) << c.what;
    // Rejected files must stay silent too: no event may reach warn, which relies on less severe
    // levels comparing lower.
    for (const auto& event : log.events()) EXPECT_LT(event.level, Level::warn) << c.what << ": " << event.message;
    EXPECT_FALSE(state->game_running) << c.what;
    EXPECT_FALSE(state->launcher_too_old) << c.what;
  }
}

TEST(AppStateCreate, AnUnreadableSettingsFileCountsAsTheDefaultsAndNothingIsCreated) {
  TempDir temp;
  // A directory under the file's name exists but cannot be read as a file, a different failure
  // from a missing one.
  fs::create_directories(temp / "data" / "settings.json");
  EXPECT_EQ(state_with_data_dir(temp / "data")->proxy_mode, ProxyMode::system);

  // The state keeps a path that does not exist yet, and creation must leave it that way.
  const fs::path missing = temp / "not-yet";
  const auto state = state_with_data_dir(missing);
  EXPECT_EQ(state->data_dir, missing);
  EXPECT_FALSE(fs::exists(missing));
}

TEST(AppStateCreate, ABadManualProxyAddressFallsBackToTheSystemProxyWithAWarning) {
  TempDir temp;
  // Valid JSON with a known mode, so the file itself is accepted; only the ftp scheme is unusable
  // for the client.
  qm::test::write_file(temp / "settings.json", R"({"proxyMode":"manual","proxyUrl":"ftp://127.0.0.1:21"})");
  LogCapture log;
  const auto state = state_with_data_dir(temp.path());
  const auto warnings = log.with_message("bad proxy address, using the system proxy", Level::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "qm_core::settings");
  // The state keeps the choice as the settings made it; only the client falls back.
  EXPECT_EQ(state->proxy_mode, ProxyMode::manual);
  EXPECT_EQ(state->http.options().proxy.mode, ProxyMode::system);
}

TEST(AppStateCreate, LogsTheApiCandidatesAsGivenAndBuildsTheClientOnThemNormalised) {
  qm::desktop::Services services;
  services.api_default_base = "https://api.example.test/";
  // Spaces, trailing slashes, an unusable scheme and an empty last item: only the backup address
  // survives from this list.
  services.api_base_urls = " https://backup.example.test// , ftp://skipped.example.test,";
  LogCapture log;
  const auto state = state_with_data_dir(std::nullopt, services);
  const auto listed = log.with_message("Quillmarsh API", Level::info);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].target, state_target);
  // The default base is logged with its slash, while the listed one has already lost both of its
  // own; the client below strips the default's as well.
  EXPECT_EQ(listed[0].field("server_urls"), R"(["https://api.example.test/", "https://backup.example.test"])");
  EXPECT_EQ(state->api->base_urls(),
            (std::vector<std::string>{"https://api.example.test", "https://backup.example.test"}));
}

// The client's proxy is fixed when the state is created. Two identical fetches surround a saved
// change to "off", and both must still pass through the proxy.
TEST(AppStateCreate, RequestsCarryTheUserAgentThroughTheStartUpProxyEvenAfterANewChoiceIsSaved) {
  qm::test::FakeHttpServer server;
  server.answer("/mc/game/version_manifest_v2.json",
                qm::test::Answer::with_body(200, R"({"latest":{"release":"1","snapshot":"1"},"versions":[]})"));
  qm::test::RecordingProxy proxy;
  // The proxy has to exist first, since its address goes into the settings read at creation.
  StateFixture fixture(qm::test::services_at(server),
                       R"({"proxyMode":"manual","proxyUrl":")" + proxy.url() + R"("})");

  EXPECT_EQ(fixture.call("minecraft_versions", R"({"includeSnapshots":false})"), qm::desktop::Answer(qm::desktop::Ok{"[]"}));
  EXPECT_EQ(fixture.call("save_settings", R"({"settings":{"proxyMode":"off"}})"), qm::desktop::Answer(qm::desktop::Ok{"null"}));
  EXPECT_EQ(fixture.call("minecraft_versions", R"({"includeSnapshots":false})"), qm::desktop::Answer(qm::desktop::Ok{"[]"}));

  const auto manifest = server.url("/mc/game/version_manifest_v2.json");
  // Two entries also show that the second call was fetched again; an answer from a cache would
  // leave one.
  EXPECT_EQ(proxy.forwarded(), (std::vector<std::string>{manifest, manifest}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) EXPECT_EQ(request.header("User-Agent"), "Quillmarsh-Launcher/0.1.0");
  EXPECT_EQ(fixture.state().proxy_mode, ProxyMode::manual);
}

TEST(GameSessionGuard, HasOneHolderAtATimeAndIsReleasedOnceWhenDropped) {
  using qm::desktop::GameSessionGuard;
  const auto state = state_with_data_dir(std::nullopt);
  // The outer optional lets the test destroy this guard at a chosen moment with reset(), after its
  // contents have been moved away.
  std::optional<std::expected<GameSessionGuard, CommandError>> first(GameSessionGuard::take(*state));
  ASSERT_TRUE(*first);
  const auto refused = GameSessionGuard::take(*state);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (CommandError{"launcher", "the game is already starting or running"}));
  EXPECT_TRUE(state->game_running);
  {
    // One star opens the optional, the other the expected. The duty to release moves along, so the
    // flag falls when this block ends, though first still exists.
    const GameSessionGuard moved = std::move(**first);
    EXPECT_TRUE(state->game_running);
  }
  EXPECT_FALSE(state->game_running);

  // Taken while the moved-from guard is still alive. If that guard's destructor cleared the flag,
  // the reset below would free the session under this holder.
  const auto again = GameSessionGuard::take(*state);
  ASSERT_TRUE(again);
  first.reset();  // the moved-from guard releases nothing
  EXPECT_TRUE(state->game_running);
}

}  // namespace
