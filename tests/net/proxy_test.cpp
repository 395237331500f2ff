// The three proxy modes against a recording proxy, and the start-up client's handling of a bad
// manual address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/net/build.hpp"
#include "core/net/http.hpp"
#include "tests/net/requests.hpp"
#include "tests/net/without_proxy.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/recording_proxy.hpp"

namespace qm::net {
namespace {

using qm::test::Answer;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

class ProxyTest : public testing::Test {
 protected:
  ProxyTest() { server.answer("/x", Answer::with_body(200, "target")); }

  // Sends GET /x to the target with a client built now, so it reads the environment as set.
  std::expected<Response, HttpError> fetch(ProxyConfig proxy) {
    HttpClient client(ClientOptions{"", std::move(proxy)});
    return client.send(qm::test::get(server.url("/x")));
  }

  qm::test::WithoutProxyVariables env;
  qm::test::FakeHttpServer server;
  qm::test::RecordingProxy proxy;
  qm::test::RefusingPort dead;
};

TEST_F(ProxyTest, ManualModeSendsEverythingThroughTheProxy) {
  auto response = fetch(ProxyConfig{ProxyMode::manual, proxy.url()});

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->body, "target");
  EXPECT_THAT(proxy.forwarded(), ElementsAre(server.url("/x")));
}

TEST_F(ProxyTest, ManualModeIgnoresTheEnvironment) {
  env.set("no_proxy", "*");
  env.set("http_proxy", dead.base_url());

  auto response = fetch(ProxyConfig{ProxyMode::manual, proxy.url()});

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_THAT(proxy.forwarded(), ElementsAre(server.url("/x")));
}

TEST_F(ProxyTest, OffModeGoesDirectWhateverTheEnvironmentSays) {
  env.set("http_proxy", proxy.url());
  env.set("HTTP_PROXY", proxy.url());
  env.set("ALL_PROXY", proxy.url());

  auto response = fetch(ProxyConfig{ProxyMode::off, proxy.url()});

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_EQ(response->body, "target");
  EXPECT_THAT(proxy.forwarded(), IsEmpty());
  EXPECT_EQ(server.requests_to("/x").size(), 1u);
}

TEST_F(ProxyTest, SystemModeFollowsTheEnvironmentInEitherCase) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> variables;  // "@proxy" and "@dead" are replaced
    bool through_proxy;
  };
  const std::vector<Case> cases{
      {"nothing set", {}, false},
      {"HTTP_PROXY only", {{"HTTP_PROXY", "@proxy"}}, true},
      {"http_proxy only", {{"http_proxy", "@proxy"}}, true},
      {"lower case wins", {{"http_proxy", "@proxy"}, {"HTTP_PROXY", "@dead"}}, true},
      {"ALL_PROXY as fallback", {{"ALL_PROXY", "@proxy"}}, true},
      {"all_proxy as fallback", {{"all_proxy", "@proxy"}}, true},
      {"scheme variable before ALL_PROXY", {{"HTTP_PROXY", "@proxy"}, {"ALL_PROXY", "@dead"}}, true},
      {"HTTPS_PROXY is not for http", {{"HTTPS_PROXY", "@dead"}}, false},
      {"without scheme", {{"HTTP_PROXY", "@proxy-bare"}}, true},
      {"NO_PROXY exempts the host", {{"HTTP_PROXY", "@dead"}, {"NO_PROXY", "127.0.0.1"}}, false},
      {"no_proxy exempts the host", {{"http_proxy", "@dead"}, {"no_proxy", "127.0.0.1"}}, false},
      {"NO_PROXY for another host", {{"HTTP_PROXY", "@proxy"}, {"NO_PROXY", "example.com"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Where names ignore case, as on Windows, both spellings are one variable: no case to win.
    if (!qm::test::env_names_keep_case && c.what == "lower case wins") continue;
    qm::test::WithoutProxyVariables scoped;
    for (const auto& [name, value] : c.variables) {
      std::string text = value == "@proxy"        ? proxy.url()
                         : value == "@proxy-bare" ? "127.0.0.1:" + std::to_string(proxy.port())
                         : value == "@dead"       ? dead.base_url()
                                                  : value;
      scoped.set(name, text);
    }
    std::size_t before = proxy.forwarded().size();

    auto response = fetch(ProxyConfig{ProxyMode::system, ""});

    ASSERT_TRUE(response.has_value()) << response.error().to_string();
    EXPECT_EQ(response->body, "target");
    EXPECT_EQ(proxy.forwarded().size(), before + (c.through_proxy ? 1 : 0));
  }
}

TEST_F(ProxyTest, ProxyCredentialsAreSentToTheProxy) {
  qm::test::RecordingProxy guarded("user:secret");
  std::string with_credentials = "http://user:secret@127.0.0.1:" + std::to_string(guarded.port());

  auto allowed = fetch(ProxyConfig{ProxyMode::manual, with_credentials});
  auto refused = fetch(ProxyConfig{ProxyMode::manual, guarded.url()});

  ASSERT_TRUE(allowed.has_value()) << allowed.error().to_string();
  EXPECT_EQ(allowed->body, "target");
  ASSERT_TRUE(refused.has_value()) << refused.error().to_string();
  EXPECT_EQ(refused->status, 407);
  EXPECT_EQ(guarded.refused(), 1u);
  EXPECT_THAT(guarded.forwarded(), ElementsAre(server.url("/x")));
}

TEST_F(ProxyTest, ErrorsNeverShowTheProxyPassword) {
  const std::vector<std::string> addresses{
      "http://user:secret@127.0.0.1:" + std::to_string(dead.port()),  // usable, but refuses
      "http://user:secret@bad host:1",                                 // not an address
      "socks4://user:secret@127.0.0.1:1",                              // scheme not offered
  };
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    auto response = fetch(ProxyConfig{ProxyMode::manual, address});
    ASSERT_FALSE(response.has_value());
    EXPECT_THAT(response.error().to_string(), Not(HasSubstr("secret")));
    EXPECT_THAT(proxy.forwarded(), IsEmpty());
  }
}

TEST(CheckProxyAddress, AcceptsTheFourSchemesWithAHost) {
  for (const char* address :
       {"http://127.0.0.1:7890", "HTTP://127.0.0.1:7890", "https://proxy.example:8443",
        "socks5://127.0.0.1:1080", "socks5h://proxy.example:1080", "http://user:pw@proxy.example:3128",
        "http://[::1]:3128", "http://proxy.example"}) {
    EXPECT_TRUE(check_proxy_address(address).has_value()) << address;
  }
}

TEST(CheckProxyAddress, RefusesOtherTextWithoutRepeatingIt) {
  for (const char* address :
       {"", "http://", "127.0.0.1:7890", "socks4://127.0.0.1:1080", "ftp://127.0.0.1:21",
        "http://127.0.0.1 :7890", "http://user:secret@host:99999", "http://user:secret@exa mple.com:1",
        "user:secret@127.0.0.1:8080", "socks5://user:secret@", " http://127.0.0.1:7890"}) {
    SCOPED_TRACE(address);
    auto checked = check_proxy_address(address);
    ASSERT_FALSE(checked.has_value());
    EXPECT_FALSE(checked.error().empty());
    EXPECT_THAT(checked.error(), Not(HasSubstr("secret")));
    EXPECT_THAT(checked.error(), Not(HasSubstr("user")));
  }
}

TEST_F(ProxyTest, BuiltClientTrimsTheManualAddress) {
  qm::test::LogCapture logs;
  HttpClient client = build_http_client(
      ProxyConfig{ProxyMode::manual, " \t" + proxy.url() + "\u00a0\n"}, "Quillmarsh-Launcher/0.1.0");

  auto response = client.send(qm::test::get(server.url("/x")));

  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_THAT(proxy.forwarded(), ElementsAre(server.url("/x")));
  EXPECT_EQ(client.options().proxy.url, proxy.url());
  EXPECT_THAT(logs.events(), IsEmpty());
}

TEST_F(ProxyTest, BadManualAddressWarnsOnceAndFallsBackToTheSystemProxy) {
  env.set("HTTP_PROXY", proxy.url());
  qm::test::LogCapture logs;

  HttpClient client = build_http_client(
      ProxyConfig{ProxyMode::manual, "http://user:secret@not an address:8080"}, "Quillmarsh-Launcher/0.1.0");
  auto response = client.send(qm::test::get(server.url("/x")));

  auto warnings = logs.with_message("bad proxy address, using the system proxy", qm::log::Level::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(logs.events().size(), 1u);
  EXPECT_EQ(warnings[0].target, "qm_core::settings");
  auto error = warnings[0].field("error");
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->empty());
  EXPECT_THAT(*error, Not(HasSubstr("secret")));
  EXPECT_THAT(*error, Not(HasSubstr("user")));
  EXPECT_EQ(client.options().proxy.mode, ProxyMode::system);
  ASSERT_TRUE(response.has_value()) << response.error().to_string();
  EXPECT_THAT(proxy.forwarded(), ElementsAre(server.url("/x")));  // the system proxy, from HTTP_PROXY
}

TEST_F(ProxyTest, BuiltClientWithOffOrSystemIgnoresTheAddress) {
  qm::test::LogCapture logs;
  for (ProxyMode mode : {ProxyMode::off, ProxyMode::system}) {
    HttpClient client = build_http_client(ProxyConfig{mode, "not an address"}, "UA");
    auto response = client.send(qm::test::get(server.url("/x")));
    ASSERT_TRUE(response.has_value()) << response.error().to_string();
  }
  EXPECT_THAT(proxy.forwarded(), IsEmpty());
  EXPECT_THAT(logs.events(), IsEmpty());
}

}  // namespace
}  // namespace qm::net
