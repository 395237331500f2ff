#pragma once
// WebKitWebDriver drives the real executable, built with its automation mode, through the W3C
// WebDriver protocol. The session's window talks to loopback fakes only: the community API, and
// for the game sessions the game services of tests/support.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "tests/support/fake_community_api.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/game_services.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test::webdriver {

// The driver runs for the test's length and is stopped with it.
class Driver {
 public:
  explicit Driver(int port);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  bool started() const { return pid_ != 0; }

 private:
  pid_t pid_ = 0;
};

int free_port();
// The "value" of a WebDriver answer; null when there is none.
json::Value value_of(const httplib::Result& result);
std::string text_at(const json::Value& value, std::string_view key);
std::string text_of(const json::Value& value);
// A number member as a double, -1 when there is none.
double number_at(const json::Value& value, std::string_view key);
std::string base64_decoded(std::string_view text);
std::string base64_encoded(std::string_view bytes);

class WebDriverSession : public testing::Test {
 protected:
  TempDir home_;
  ScopedEnv env_;
  FakeHttpServer api_;
  FakeCommunityApi community_{api_};
  int port_ = free_port();
  std::unique_ptr<Driver> driver_;
  std::unique_ptr<httplib::Client> client_;
  std::string session_;
  std::string extra_services_;  // further `"name": "address",` pairs for the services file

  std::filesystem::path data_dir() const { return home_ / "data" / "Quillmarsh" / "Quillmarsh" / "data"; }

  void SetUp() override;
  void TearDown() override;

  std::string path(std::string_view rest) const;
  json::Value get(std::string_view rest);
  json::Value post(std::string_view rest, const std::string& body);
  std::string element(std::string_view css);
  std::string text_of_element(std::string_view css);
  // The DOM text of every match: the rendered text runs block elements together.
  std::vector<std::string> text_contents(std::string_view css);
  void click(std::string_view css);
  // Runs a script in the page (W3C "execute"); an async one answers through its last argument.
  json::Value execute(std::string_view script, const std::string& args = "[]", bool async = false);
  void write_screenshot(std::string_view name);

  // Polls until `ready` holds, at most `tries` times 100 ms; false when it never did.
  bool wait_until(const std::function<bool()>& ready, int tries = 200);
  // The element once it is there, "" when it never came.
  std::string wait_element(std::string_view css);
  // Waits until the DOM text of a match holds `text`; false when it never did. WebKit's rendered
  // text leaves out whatever an ellipsis may clip, so names in narrow rows would never show.
  bool wait_text(std::string_view css, std::string_view text);
  std::string body_text() { return text_of_element("body"); }
  // Clears the field and types the text into it as key presses.
  void type_into(std::string_view css, std::string_view text);
  // Waits for the page's confirm() and accepts it; the prompt's text, "" when none came.
  std::string accept_prompt();

  // Signs in on the Account page as a player would: login and password, then the two-factor code
  // once the server asks for it. Ends when the page shows the signed-in account.
  void sign_in_on_account_page(const FakeAccount& account);
};

// The game services are the launch tests' loopback fakes, and a nickname is set before the start.
class WebDriverGameSession : public WebDriverSession {
 protected:
  void SetUp() override;

  FakeGameServices game_;
};

}  // namespace qm::test::webdriver
