/*
 * Drives a browser window over the WebDriver protocol: JSON over HTTP to a child driver process on
 * a loopback port. open() starts the driver, waits for it to answer and creates the session whose
 * id path() puts into later requests, so the element, script and screenshot calls need a
 * successful open() first. Answers pass through value_of, which turns failures into a null value;
 * the text helpers then turn that into an empty string. The waiting methods poll with fresh
 * lookups, and the sign-in is built from them.
 */
#include "tests/support/webdriver_client.hpp"

#include <fmt/format.h>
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
#include <thread>

extern char** environ;

namespace qm::test::webdriver {

namespace {

constexpr std::string_view element_key = "element-6066-11e4-a52e-4f735466cecf";

std::string locator(std::string_view css) {
  return fmt::format(R"({{"using":"css selector","value":{}}})", json::to_json(std::string(css)));
}

// The port in `address` stays zero, which makes the kernel pick an unused one; getsockname then
// reads back which it was.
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

// The "value" of a WebDriver answer; null when there is none.
json::Value value_of(const httplib::Result& result) {
  // No result means that no HTTP answer came at all. The status of an answer is not looked at: a
  // WebDriver error also has a "value", an object in which callers do not find the key they want.
  if (!result) return {};
  auto body = json::read_value(result->body);
  if (!body || body->get<json::Object>() == nullptr) return {};
  const auto* value = body->get<json::Object>()->find("value");
  return value != nullptr ? *value : json::Value();
}

}  // namespace

// Call this before open(): the driver inherits the environment as it is when it is spawned.
void isolate_window_home(ScopedEnv& env, const std::filesystem::path& home) {
  env.set("HOME", home.string());
  env.set("XDG_DATA_HOME", (home / "data").string());
  env.set("XDG_CACHE_HOME", (home / "cache").string());
  env.set("DBUS_SESSION_BUS_ADDRESS", fmt::format("unix:path={}", (home / "no-bus").string()));
}

class WebDriverClient::Driver {
 public:
  explicit Driver(int port) {
    const std::string program = "/usr/bin/WebKitWebDriver";
    const std::string port_arg = fmt::format("--port={}", port);
    char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(port_arg.c_str()), nullptr};
    // posix_spawn returns the error number itself, and the pid is not to be relied on after a
    // failure, so zero marks that there is no process.
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, args, environ) != 0) pid_ = 0;
  }
  ~Driver() {
    // Zero must not reach kill, where it would signal the test's whole process group.
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    // Reaps the child, so that no zombie stays behind and the driver has really ended when the
    // destructor returns.
    waitpid(pid_, nullptr, 0);
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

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
  // The JSON value keeps integers and fractions as different types, so each is tried: a member
  // written as 3 is not found as a double.
  if (const auto* d = found->get<double>()) return *d;
  if (const auto* i = found->get<std::int64_t>()) return static_cast<double>(*i);
  if (const auto* u = found->get<std::uint64_t>()) return static_cast<double>(*u);
  return -1;
}

// Four characters become three bytes, from which the padding is then taken off: "Zg==" decodes to
// three bytes and is cut to the single byte "f".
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
  // Four characters for every three bytes begun, plus one for the terminating NUL that the encoder
  // writes. Four bytes need 2 * 4 + 1 = 9; the returned length is 8, so the resize drops the NUL.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Defined here, like the destructor, because Driver and httplib::Client are incomplete types in
// the header.
WebDriverClient::WebDriverClient() = default;

WebDriverClient::~WebDriverClient() { close(); }

std::optional<std::string> WebDriverClient::open(const std::string& executable, const std::vector<std::string>& args) {
  const int port = free_port();
  driver_ = std::make_unique<Driver>(port);
  if (driver_->pid() == 0) return "WebKitWebDriver did not start";
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  client_->set_read_timeout(std::chrono::seconds(60));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Any HTTP answer ends the wait, whatever its status. After 30 seconds without one the session
  // request below is still tried, and its failure is what gets reported.
  while (!client_->Get("/status") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  std::string listed;
  for (const auto& arg : args) listed += fmt::format("{}{}", listed.empty() ? "" : ",", json::to_json(arg));
  const auto capabilities = fmt::format(
      R"({{"capabilities":{{"alwaysMatch":{{"webkitgtk:browserOptions":{{"binary":{},"args":[{}]}}}}}}}})",
      json::to_json(executable), listed);
  session_ = text_at(value_of(client_->Post("/session", capabilities, "application/json")), "sessionId");
  if (session_.empty()) return "no WebDriver session";
  return std::nullopt;
}

void WebDriverClient::close() {
  // The session is deleted while client and driver still exist. A second close(), such as the
  // destructor's after an explicit one, finds no session and does nothing more.
  if (!session_.empty()) client_->Delete(path(""));
  session_.clear();
  client_.reset();
  driver_.reset();
}

pid_t WebDriverClient::driver_pid() const { return driver_ ? driver_->pid() : 0; }

std::string WebDriverClient::path(std::string_view rest) const { return fmt::format("/session/{}{}", session_, rest); }

json::Value WebDriverClient::get(std::string_view rest) { return value_of(client_->Get(path(rest))); }

json::Value WebDriverClient::post(std::string_view rest, const std::string& body) {
  return value_of(client_->Post(path(rest), body, "application/json"));
}

std::string WebDriverClient::element(std::string_view css) {
  // A found element is an object whose single known key is the protocol's fixed identifier; its
  // value is the id used in later paths.
  return text_at(post("/element", locator(css)), element_key);
}

std::string WebDriverClient::text_of_element(std::string_view css) {
  const auto id = element(css);
  return id.empty() ? "" : text_of(get(fmt::format("/element/{}/text", id)));
}

std::vector<std::string> WebDriverClient::text_contents(std::string_view css) {
  const auto found = post("/elements", locator(css));
  std::vector<std::string> texts;
  // No match gives an empty array and a failed request no array; both return an empty list. Each
  // match costs one further request.
  if (const auto* list = found.get<json::Array>()) {
    for (const auto& item : *list)
      texts.push_back(text_of(get(fmt::format("/element/{}/property/textContent", text_at(item, element_key)))));
  }
  return texts;
}

// True means that the element was found and the click was sent; the driver's answer to the click
// is not examined.
bool WebDriverClient::click(std::string_view css) {
  const auto id = wait_element(css);
  if (id.empty()) return false;
  post(fmt::format("/element/{}/click", id), "{}");
  return true;
}

// `args` is inserted as it stands and must already be a JSON array; the script is quoted here.
json::Value WebDriverClient::execute(std::string_view script, const std::string& args, bool async) {
  return post(async ? "/execute/async" : "/execute/sync",
              fmt::format(R"({{"script":{},"args":{}}})", json::to_json(std::string(script)), args));
}

bool WebDriverClient::wait_until(const std::function<bool()>& ready, int tries) {
  for (int i = 0; i < tries; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // One last look after the final pause, so `ready` runs up to tries + 1 times. The default allows
  // about 20 seconds, plus the time the calls themselves take.
  return ready();
}

std::string WebDriverClient::wait_element(std::string_view css) {
  std::string id;
  // The lambda stores each lookup in `id`, so the id returned comes from the last poll.
  wait_until([&] { return !(id = element(css)).empty(); });
  return id;
}

bool WebDriverClient::wait_text(std::string_view css, std::string_view text) {
  return wait_until([&] {
    return std::ranges::any_of(text_contents(css), [&](const std::string& found) { return found.contains(text); });
  });
}

bool WebDriverClient::type_into(std::string_view css, std::string_view text) {
  const auto id = wait_element(css);
  if (id.empty()) return false;
  post(fmt::format("/element/{}/clear", id), "{}");
  post(fmt::format("/element/{}/value", id), fmt::format(R"({{"text":{}}})", json::to_json(std::string(text))));
  return true;
}

// The window paints without compositing, and then WebKit takes the picture at the page's next paint,
// which an idle page never makes: the page repaints for two seconds while the picture is taken.
constexpr std::string_view repaint_script = R"js(
  let frames = 0;
  const tick = () => {
    document.body.style.opacity = frames % 2 ? "0.999" : "";
    if (++frames < 120) requestAnimationFrame(tick);
    else document.body.style.opacity = "";
  };
  requestAnimationFrame(tick);
)js";

std::string WebDriverClient::screenshot() {
  // The script only schedules its frames and returns at once, so the repainting runs while the
  // next request waits for the picture.
  execute(repaint_script);
  return base64_decoded(text_of(get("/screenshot")));
}

std::string WebDriverClient::accept_prompt() {
  std::string text;
  // A prompt with an empty text cannot be told from none and is waited for until the tries run
  // out.
  if (!wait_until([&] { return !(text = text_of(get("/alert/text"))).empty(); })) return "";
  post("/alert/accept", "{}");
  return text;
}

std::optional<std::string> WebDriverClient::sign_in_on_account_page(const FakeAccount& account) {
  constexpr std::string_view form = "form.account-form";
  if (!click("a[aria-label='Account']")) return "no Account link in the rail";
  // Limits a selector to the sign-in form, as in "form.account-form input[type='password']".
  const auto field = [&](std::string_view rest) { return fmt::format("{} {}", form, rest); };
  if (!type_into(field("input[autocomplete='username']"), account.email) ||
      !type_into(field("input[type='password']"), account.password) || !click(field("button[type='submit']")))
    return "no sign-in form: " + body_text();
  if (!account.totp_code.empty()) {
    // This field is waited for, which also covers the time the server takes to answer the first
    // submit.
    if (!type_into(field("input[autocomplete='one-time-code']"), account.totp_code))
      return "no two-factor field: " + body_text();
    if (!click(field("button[type='submit']"))) return "no submit button: " + body_text();
  }
  if (!wait_text(".account-name", account.nickname)) return "not signed in: " + body_text();
  return std::nullopt;
}

}  // namespace qm::test::webdriver
