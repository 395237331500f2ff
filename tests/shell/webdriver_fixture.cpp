#include "tests/shell/webdriver_fixture.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/settings.hpp"
#include "tests/support/fake_game.hpp"

extern char** environ;

namespace qm::test::webdriver {

namespace {

constexpr std::string_view element_key = "element-6066-11e4-a52e-4f735466cecf";

std::string locator(std::string_view css) {
  return fmt::format(R"({{"using":"css selector","value":{}}})", json::to_json(std::string(css)));
}

}  // namespace

Driver::Driver(int port) {
  const std::string program = "/usr/bin/WebKitWebDriver";
  const std::string port_arg = fmt::format("--port={}", port);
  char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(port_arg.c_str()), nullptr};
  if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, args, environ) != 0) pid_ = 0;
}

Driver::~Driver() {
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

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

double number_at(const json::Value& value, std::string_view key) {
  const auto* object = value.get<json::Object>();
  const auto* found = object != nullptr ? object->find(key) : nullptr;
  if (found == nullptr) return -1;
  if (const auto* d = found->get<double>()) return *d;
  if (const auto* i = found->get<std::int64_t>()) return static_cast<double>(*i);
  if (const auto* u = found->get<std::uint64_t>()) return static_cast<double>(*u);
  return -1;
}

std::string base64_decoded(std::string_view text) {
  std::string out(text.size() / 4 * 3, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  out.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  // The decoder counts the padding as bytes.
  if (text.ends_with("==")) out.resize(out.size() - 2);
  else if (text.ends_with("=")) out.resize(out.size() - 1);
  return out;
}

std::string base64_encoded(std::string_view bytes) {
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

void WebDriverSession::SetUp() {
  env_.set("HOME", home_.path().string());
  env_.set("XDG_DATA_HOME", (home_ / "data").string());
  env_.set("XDG_CACHE_HOME", (home_ / "cache").string());
  // No session bus: the sign-in stays in memory and no bus or keyring is started for the window.
  env_.set("DBUS_SESSION_BUS_ADDRESS", fmt::format("unix:path={}", (home_ / "no-bus").string()));
  driver_ = std::make_unique<Driver>(port_);
  ASSERT_TRUE(driver_->started());
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client_->set_read_timeout(std::chrono::seconds(60));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!client_->Get("/status") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // The community API is a loopback fake that reports itself healthy.
  api_.answer("/health", Answer::with_body(200, "ok"));
  const auto services = home_ / "services.json";
  write_file(services, fmt::format(R"({{{}"api": {}}})", extra_services_, json::to_json(api_.base_url())));
  const auto capabilities = fmt::format(
      R"({{"capabilities":{{"alwaysMatch":{{"webkitgtk:browserOptions":{{"binary":{},"args":["--automation","--services",{}]}}}}}}}})",
      json::to_json(std::string(QM_EXECUTABLE)), json::to_json(services.string()));
  session_ = text_at(value_of(client_->Post("/session", capabilities, "application/json")), "sessionId");
  ASSERT_FALSE(session_.empty()) << "no WebDriver session";
}

void WebDriverSession::TearDown() {
  if (!session_.empty()) client_->Delete(path(""));
}

std::string WebDriverSession::path(std::string_view rest) const { return fmt::format("/session/{}{}", session_, rest); }

json::Value WebDriverSession::get(std::string_view rest) { return value_of(client_->Get(path(rest))); }

json::Value WebDriverSession::post(std::string_view rest, const std::string& body) {
  return value_of(client_->Post(path(rest), body, "application/json"));
}

std::string WebDriverSession::element(std::string_view css) { return text_at(post("/element", locator(css)), element_key); }

std::string WebDriverSession::text_of_element(std::string_view css) {
  const auto id = element(css);
  return id.empty() ? "" : text_of(get(fmt::format("/element/{}/text", id)));
}

std::vector<std::string> WebDriverSession::text_contents(std::string_view css) {
  const auto found = post("/elements", locator(css));
  std::vector<std::string> texts;
  if (const auto* list = found.get<json::Array>()) {
    for (const auto& item : *list)
      texts.push_back(text_of(get(fmt::format("/element/{}/property/textContent", text_at(item, element_key)))));
  }
  return texts;
}

void WebDriverSession::click(std::string_view css) {
  const auto id = element(css);
  ASSERT_FALSE(id.empty()) << css;
  post(fmt::format("/element/{}/click", id), "{}");
}

json::Value WebDriverSession::execute(std::string_view script, const std::string& args, bool async) {
  return post(async ? "/execute/async" : "/execute/sync",
              fmt::format(R"({{"script":{},"args":{}}})", json::to_json(std::string(script)), args));
}

void WebDriverSession::write_screenshot(std::string_view name) {
  const auto png = base64_decoded(text_of(get("/screenshot")));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  write_file(std::filesystem::path(QM_SCREENSHOT_DIR) / name, png);
}

bool WebDriverSession::wait_until(const std::function<bool()>& ready, int tries) {
  for (int i = 0; i < tries; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ready();
}

std::string WebDriverSession::wait_element(std::string_view css) {
  std::string id;
  wait_until([&] { return !(id = element(css)).empty(); });
  return id;
}

bool WebDriverSession::wait_text(std::string_view css, std::string_view text) {
  return wait_until([&] {
    return std::ranges::any_of(text_contents(css), [&](const std::string& found) { return found.contains(text); });
  });
}

void WebDriverSession::type_into(std::string_view css, std::string_view text) {
  const auto id = wait_element(css);
  ASSERT_FALSE(id.empty()) << css;
  post(fmt::format("/element/{}/clear", id), "{}");
  post(fmt::format("/element/{}/value", id), fmt::format(R"({{"text":{}}})", json::to_json(std::string(text))));
}

std::string WebDriverSession::accept_prompt() {
  std::string text;
  if (!wait_until([&] { return !(text = text_of(get("/alert/text"))).empty(); })) return "";
  post("/alert/accept", "{}");
  return text;
}

void WebDriverSession::sign_in_on_account_page(const FakeAccount& account) {
  click("a[aria-label='Account']");
  type_into("form.account-form input[autocomplete='username']", account.email);
  type_into("form.account-form input[type='password']", account.password);
  click("form.account-form button[type='submit']");
  if (!account.totp_code.empty()) {
    ASSERT_FALSE(wait_element("form.account-form input[autocomplete='one-time-code']").empty()) << body_text();
    type_into("form.account-form input[autocomplete='one-time-code']", account.totp_code);
    click("form.account-form button[type='submit']");
  }
  ASSERT_TRUE(wait_text(".account-name", account.nickname)) << body_text();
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
  extra_services_ = fmt::format(R"("gameManifest": {}, "gameAssets": {}, "adoptium": {}, )",
                                json::to_json(services.game.version_manifest_base),
                                json::to_json(services.game.asset_objects_base),
                                json::to_json(services.java.adoptium_base));
  WebDriverSession::SetUp();
}

}  // namespace qm::test::webdriver
