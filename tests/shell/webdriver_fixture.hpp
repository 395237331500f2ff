#pragma once
// WebKitWebDriver drives the real executable, built with its automation mode, through the W3C
// WebDriver protocol. The session's window talks to loopback fakes only: the community API, and
// for the game sessions the game services of tests/support.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/fake_community_api.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/game_services.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/webdriver_client.hpp"

namespace qm::test::webdriver {

class WebDriverSession : public testing::Test, protected WebDriverClient {
 protected:
  TempDir home_;
  ScopedEnv env_;
  FakeHttpServer api_;
  FakeCommunityApi community_{api_};
  std::string extra_services_;  // further `"name": "address",` pairs for the services file

  std::filesystem::path data_dir() const { return home_ / "data" / "Quillmarsh" / "Quillmarsh" / "data"; }

  void SetUp() override;
  void TearDown() override;

  // As the client's, failing the test when there is nothing to click or type into.
  void click(std::string_view css);
  void type_into(std::string_view css, std::string_view text);
  void write_screenshot(std::string_view name);
  void sign_in_on_account_page(const FakeAccount& account);
};

// The game services are the launch tests' loopback fakes, and a nickname is set before the start.
class WebDriverGameSession : public WebDriverSession {
 protected:
  void SetUp() override;

  FakeGameServices game_;
};

}  // namespace qm::test::webdriver
