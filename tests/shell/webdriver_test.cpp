// WebKitWebDriver drives the real executable, built with its automation mode, through the W3C
// WebDriver protocol: a click, reading the page, a screenshot, and a game played from Home.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/json/json.hpp"
#include "core/settings.hpp"
#include "tests/support/fake_game.hpp"
#include "tests/support/game_services.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

extern char** environ;

namespace {

namespace json = qm::json;
constexpr std::string_view element_key = "element-6066-11e4-a52e-4f735466cecf";

int free_port() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  close(probe);
  return ntohs(address.sin_port);
}

// The driver runs for the test's length and is stopped with it.
class Driver {
 public:
  explicit Driver(int port) {
    const std::string program = "/usr/bin/WebKitWebDriver";
    const std::string port_arg = fmt::format("--port={}", port);
    char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(port_arg.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, args, environ) != 0) pid_ = 0;
  }
  ~Driver() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ != 0; }

 private:
  pid_t pid_ = 0;
};

// The "value" of a WebDriver answer; null when there is none.
json::Value value_of(const httplib::Result& result) {
  if (!result) return {};
  auto body = json::read_value(result->body);
  if (!body || body->get<json::Object>() == nullptr) return {};
  const auto* value = body->get<json::Object>()->find("value");
  return value != nullptr ? *value : json::Value();
}

std::string text_at(const json::Value& value, std::string_view key) {
  const auto* object = value.get<json::Object>();
  const auto* found = object != nullptr ? object->find(key) : nullptr;
  const auto* text = found != nullptr ? found->get<std::string>() : nullptr;
  return text != nullptr ? *text : "";
}

std::string text_of(const json::Value& value) {
  const auto* text = value.get<std::string>();
  return text != nullptr ? *text : "";
}

std::string base64_decoded(std::string_view text) {
  std::string out(text.size() / 4 * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  out.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return out;
}

class WebDriverSession : public testing::Test {
 protected:
  qm::test::TempDir home_;
  qm::test::ScopedEnv env_;
  qm::test::FakeHttpServer api_;
  int port_ = free_port();
  std::unique_ptr<Driver> driver_;
  std::unique_ptr<httplib::Client> client_;
  std::string session_;
  std::string extra_services_;  // further `"name": "address",` pairs for the services file

  std::filesystem::path data_dir() const { return home_ / "data" / "Quillmarsh" / "Quillmarsh" / "data"; }

  void SetUp() override {
    env_.set("HOME", home_.path().string());
    env_.set("XDG_DATA_HOME", (home_ / "data").string());
    env_.set("XDG_CACHE_HOME", (home_ / "cache").string());
    driver_ = std::make_unique<Driver>(port_);
    ASSERT_TRUE(driver_->started());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(std::chrono::seconds(60));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!client_->Get("/status") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // The community API is a loopback fake that reports itself healthy.
    api_.answer("/health", qm::test::Answer::with_body(200, "ok"));
    const auto services = home_ / "services.json";
    qm::test::write_file(services, fmt::format(R"({{{}"api": {}}})", extra_services_, json::to_json(api_.base_url())));
    const auto capabilities = fmt::format(
        R"({{"capabilities":{{"alwaysMatch":{{"webkitgtk:browserOptions":{{"binary":{},"args":["--automation","--services",{}]}}}}}}}})",
        json::to_json(std::string(QM_EXECUTABLE)), json::to_json(services.string()));
    session_ = text_at(value_of(client_->Post("/session", capabilities, "application/json")), "sessionId");
    ASSERT_FALSE(session_.empty()) << "no WebDriver session";
  }

  void TearDown() override {
    if (!session_.empty()) client_->Delete(path(""));
  }

  std::string path(std::string_view rest) const { return fmt::format("/session/{}{}", session_, rest); }
  json::Value get(std::string_view rest) { return value_of(client_->Get(path(rest))); }
  json::Value post(std::string_view rest, const std::string& body) {
    return value_of(client_->Post(path(rest), body, "application/json"));
  }
  std::string element(std::string_view css) {
    return text_at(
        post("/element", fmt::format(R"({{"using":"css selector","value":{}}})", json::to_json(std::string(css)))),
        element_key);
  }
  std::string text_of_element(std::string_view css) {
    const auto id = element(css);
    return id.empty() ? "" : text_of(get(fmt::format("/element/{}/text", id)));
  }
  // The DOM text of every match: the rendered text runs block elements together.
  std::vector<std::string> text_contents(std::string_view css) {
    const auto found =
        post("/elements", fmt::format(R"({{"using":"css selector","value":{}}})", json::to_json(std::string(css))));
    std::vector<std::string> texts;
    if (const auto* list = found.get<json::Array>()) {
      for (const auto& item : *list)
        texts.push_back(text_of(get(fmt::format("/element/{}/property/textContent", text_at(item, element_key)))));
    }
    return texts;
  }
  void click(std::string_view css) {
    const auto id = element(css);
    ASSERT_FALSE(id.empty()) << css;
    post(fmt::format("/element/{}/click", id), "{}");
  }
  void write_screenshot(std::string_view name) {
    const auto png = base64_decoded(text_of(get("/screenshot")));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    qm::test::write_file(std::filesystem::path(QM_SCREENSHOT_DIR) / name, png);
  }
};

TEST_F(WebDriverSession, ClicksReadsAndPhotographsTheWindow) {
  EXPECT_EQ(text_of(get("/url")), "quillmarsh://localhost/index.html");
  EXPECT_EQ(text_of(get("/title")), "Quillmarsh");

  const auto header = element("header");
  ASSERT_FALSE(header.empty());
  EXPECT_NE(text_of(get(fmt::format("/element/{}/text", header))).find("QUILLMARSH"), std::string::npos);

  const auto settings = element("a[aria-label='Settings']");
  ASSERT_FALSE(settings.empty());
  post(fmt::format("/element/{}/click", settings), "{}");
  EXPECT_EQ(text_of(get("/url")), "quillmarsh://localhost/index.html#/settings");

  // The status bar asked the fake API, and Settings shows the data folder below the test's home.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string page;
  while (std::chrono::steady_clock::now() < deadline) {
    page = text_of(get(fmt::format("/element/{}/text", element("body"))));
    if (page.find("Server online") != std::string::npos && page.find((home_ / "data").string()) != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(page.find("Server online"), std::string::npos) << page;
  EXPECT_NE(page.find((home_ / "data" / "Quillmarsh" / "Quillmarsh" / "data").string()), std::string::npos) << page;
  EXPECT_FALSE(api_.requests_to("/health").empty());

  const auto png = base64_decoded(text_of(get("/screenshot")));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  qm::test::write_file(QM_SCREENSHOT_DIR "/webdriver-settings.png", png);
}

// The game services are the launch tests' loopback fakes, and a nickname is set before the start.
class WebDriverGameSession : public WebDriverSession {
 protected:
  void SetUp() override {
    // The game jar comes late, so that the install's stages stay on screen for a few polls.
    auto client_jar = qm::test::Answer::with_body(200, qm::test::fake_game_jars().client);
    client_jar.stall = std::chrono::milliseconds(1500);
    game_.server.answer("/game/client.jar", std::move(client_jar));

    qm::core::Settings settings;
    settings.nickname = "Steve";
    settings.memory_mb = 1024;
    ASSERT_TRUE(qm::core::store_settings(data_dir(), settings));
    const auto services = game_.services();
    extra_services_ = fmt::format(R"("gameManifest": {}, "gameAssets": {}, "adoptium": {}, )",
                                  json::to_json(services.game.version_manifest_base),
                                  json::to_json(services.game.asset_objects_base),
                                  json::to_json(services.java.adoptium_base));
    WebDriverSession::SetUp();
  }

  qm::test::FakeGameServices game_;
};

bool shows_install_stage(std::string_view label) {
  // "Checking version…" is left out: the page shows it on its own before the first event comes.
  constexpr std::string_view stages[] = {"Game files", "Unpacking natives", "Downloading Java", "Starting the game"};
  return std::ranges::any_of(stages, [&](std::string_view stage) { return label.starts_with(stage); });
}

TEST_F(WebDriverGameSession, PlaysTheServedVersionFromHomeAndShowsItsLog) {
  click("a[aria-label='Home']");
  const auto picked = element(fmt::format("select.version-select option[value='{}']", qm::test::game_version));
  ASSERT_FALSE(picked.empty()) << text_of_element("body");
  post(fmt::format("/element/{}/click", picked), "{}");

  // Play waits for the version list and the nickname.
  const auto play = element("section[aria-label='Selected version'] button.wide");
  ASSERT_FALSE(play.empty());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto enabled = [&] {
    const auto value = get(fmt::format("/element/{}/enabled", play));
    return value.get<bool>() != nullptr && *value.get<bool>();
  };
  while (!enabled()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << text_of_element("body");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(text_of(get(fmt::format("/element/{}/property/value", element("select.version-select")))),
            qm::test::game_version);
  write_screenshot("webdriver-home.png");
  post(fmt::format("/element/{}/click", play), "{}");

  // The session ends when the status bar leaves the install and the game for a final label.
  std::vector<std::string> labels;
  bool photographed = false;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto label_id = element(".qm-status-label");
    const auto label = label_id.empty() ? "" : text_of(get(fmt::format("/element/{}/property/textContent", label_id)));
    if (labels.empty() || labels.back() != label) labels.push_back(label);
    if (!photographed && shows_install_stage(label)) {
      write_screenshot("webdriver-installing.png");
      photographed = true;
    }
    const bool failed = !element(".qm-status-label.text-danger").empty();
    const bool began = std::ranges::any_of(labels, shows_install_stage);
    if (failed || (began && (label == "Ready to play" || label.starts_with("Game crashed")))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto seen = fmt::format("status bar: {}", fmt::join(labels, " | "));
  EXPECT_TRUE(photographed) << seen;
  ASSERT_EQ(labels.back(), "Ready to play") << seen;
  EXPECT_FALSE(game_.server.requests_to("/game/client.jar").empty());

  click("a[aria-label='Game log']");
  std::vector<std::string> log;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    log = text_contents(".log-line");
    if (std::ranges::find(log, "bye") != log.end()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto shown = fmt::format("{}", fmt::join(log, "\n"));
  for (const auto* line : {"jvm -Xmx1024M", "arg Steve", "warning one", "bye"})
    EXPECT_NE(std::ranges::find(log, line), log.end()) << line << " is not in:\n" << shown;
  EXPECT_NE(text_of_element(".game-log").find("Exit code"), std::string::npos);
  write_screenshot("webdriver-game-log.png");
}

}  // namespace
