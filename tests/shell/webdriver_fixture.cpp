/*
 * Runs the executable against loopback fakes, one window for each test, and closes it at the end.
 * The order in SetUp matters: the home is isolated and services.json written before the window
 * opens, because the file's path is passed on the command line. The game session prepares its
 * settings and extra addresses first and then hands over to the base SetUp. The helpers turn the
 * client's results into fatal failures.
 */
#include "tests/shell/webdriver_fixture.hpp"

#include <fmt/format.h>

#include "core/settings.hpp"
#include "tests/support/fake_game.hpp"

namespace qm::test::webdriver {

void WebDriverSession::SetUp() {
  isolate_window_home(env_, home_.path());

  // The community API is a loopback fake that reports itself healthy.
  api_.answer("/health", Answer::with_body(200, "ok"));
  const auto services = home_ / "services.json";
  // With no extra services this gives {"api": "..."}; otherwise the extra pairs come first and
  // bring their own trailing comma.
  write_file(services, fmt::format(R"({{{}"api": {}}})", extra_services_, json::to_json(api_.base_url())));
  const auto failed = open(QM_EXECUTABLE, {"--automation", "--services", services.string()});
  ASSERT_FALSE(failed) << *failed;
}

void WebDriverSession::TearDown() { close(); }

// A fatal failure returns from this helper alone; a caller that must stop as well has to ask
// HasFatalFailure().
void WebDriverSession::click(std::string_view css) { ASSERT_TRUE(WebDriverClient::click(css)) << css; }

void WebDriverSession::type_into(std::string_view css, std::string_view text) {
  ASSERT_TRUE(WebDriverClient::type_into(css, text)) << css;
}

void WebDriverSession::write_screenshot(std::string_view name) {
  const auto png = screenshot();
  ASSERT_GT(png.size(), 8u);
  // A PNG starts with the byte 0x89, so the letters sit at positions 1 to 3.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  write_file(std::filesystem::path(QM_SCREENSHOT_DIR) / name, png);
}

void WebDriverSession::sign_in_on_account_page(const FakeAccount& account) {
  const auto failed = WebDriverClient::sign_in_on_account_page(account);
  ASSERT_FALSE(failed) << *failed;
}

void WebDriverGameSession::SetUp() {
  // The game jar comes late, so that the install's stages stay on screen for a few polls.
  auto client_jar = Answer::with_body(200, fake_game_jars().client);
  client_jar.stall = std::chrono::milliseconds(1500);
  game_.server.answer("/game/client.jar", std::move(client_jar));

  core::Settings settings;
  settings.nickname = "Steve";
  settings.memory_mb = 1024;
  ASSERT_TRUE(core::store_settings(data_dir(), settings));
  const auto services = game_.services();
  // Has to be set before the base SetUp, which writes it into the services file.
  extra_services_ = fmt::format(R"("gameManifest": {}, "gameAssets": {}, "adoptium": {}, )",
                                json::to_json(services.game.version_manifest_base),
                                json::to_json(services.game.asset_objects_base),
                                json::to_json(services.java.adoptium_base));
  WebDriverSession::SetUp();
}

}  // namespace qm::test::webdriver
