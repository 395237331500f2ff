#pragma once
// A W3C WebDriver session of the real executable (built with its automation mode) through
// WebKitWebDriver on a loopback port; the driver runs as long as the client and stops with it.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "tests/support/fake_community_api.hpp"
#include "tests/support/scoped_env.hpp"

namespace httplib {
class Client;
}

namespace qm::test::webdriver {

std::string text_at(const json::Value& value, std::string_view key);
std::string text_of(const json::Value& value);
// A number member as a double, -1 when there is none.
double number_at(const json::Value& value, std::string_view key);
std::string base64_decoded(std::string_view text);
std::string base64_encoded(std::string_view bytes);

// The window's profile under `home` and no session bus: the sign-in stays in memory and no bus or
// keyring is started for the window.
void isolate_window_home(ScopedEnv& env, const std::filesystem::path& home);

class WebDriverClient {
 public:
  WebDriverClient();
  ~WebDriverClient();
  WebDriverClient(const WebDriverClient&) = delete;
  WebDriverClient& operator=(const WebDriverClient&) = delete;

  // Starts the driver and a session whose browser is the executable with these arguments; what
  // failed, when something did.
  std::optional<std::string> open(const std::string& executable, const std::vector<std::string>& args);
  // Ends the session and stops the driver; the executable ends with them.
  void close();
  // The driver's process, under which the executable and its web processes run; 0 when none.
  pid_t driver_pid() const;

  json::Value get(std::string_view rest);
  json::Value post(std::string_view rest, const std::string& body);
  // The element's id, "" when there is no match.
  std::string element(std::string_view css);
  std::string text_of_element(std::string_view css);
  // The DOM text of every match: the rendered text runs block elements together.
  std::vector<std::string> text_contents(std::string_view css);
  // Clicks the element once it is there (the page may not have drawn it yet); false when it never came.
  bool click(std::string_view css);
  // Runs a script in the page (W3C "execute"); an async one answers through its last argument.
  json::Value execute(std::string_view script, const std::string& args = "[]", bool async = false);

  // Polls until `ready` holds, at most `tries` times 100 ms; false when it never did.
  bool wait_until(const std::function<bool()>& ready, int tries = 200);
  // The element once it is there, "" when it never came.
  std::string wait_element(std::string_view css);
  // Waits until the DOM text of a match holds `text`; false when it never did. WebKit's rendered
  // text leaves out whatever an ellipsis may clip, so names in narrow rows would never show.
  bool wait_text(std::string_view css, std::string_view text);
  std::string body_text() { return text_of_element("body"); }
  // Clears the field once it is there and types the text into it as key presses; false when it
  // never came.
  bool type_into(std::string_view css, std::string_view text);
  // The window's picture as PNG bytes; empty when the driver gave none.
  std::string screenshot();
  // Waits for the page's confirm() and accepts it; the prompt's text, "" when none came.
  std::string accept_prompt();

  // Signs in on the Account page as a player would: login and password, then the two-factor code
  // once the server asks for it. Ends when the page shows the signed-in account; what went wrong,
  // with the page's text, when it never did.
  std::optional<std::string> sign_in_on_account_page(const FakeAccount& account);

 private:
  class Driver;
  std::string path(std::string_view rest) const;

  std::unique_ptr<Driver> driver_;
  std::unique_ptr<httplib::Client> client_;
  std::string session_;
};

}  // namespace qm::test::webdriver
