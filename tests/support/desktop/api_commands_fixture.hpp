#pragma once
// One group of commands behind a real dispatcher, over an AppState whose API client talks to the
// fake community API.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/services.hpp"
#include "desktop/state/state.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/desktop/shell_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

using Reply = desktop::Answer;
using desktop::CommandError;
using desktop::Ok;
using desktop::Refusal;

inline const std::string unauthorized_answer = R"({"error":{"code":"unauthorized","message":"token expired"}})";

// An AppState over the client with direct connections, by default with the public game services.
inline std::shared_ptr<desktop::AppState> state_over(std::shared_ptr<api::ApiClient> client,
                                                     std::optional<std::filesystem::path> data_dir = std::nullopt,
                                                     core::Services services = desktop::default_services().core) {
  return std::make_shared<desktop::AppState>("", std::move(data_dir), direct_http_client(), std::move(client),
                                             net::ProxyMode::off, std::move(services));
}

class ApiCommandTest : public ApiTest {
 protected:
  using Group = std::vector<desktop::Command> (*)(const std::shared_ptr<desktop::AppState>&);
  using Commands = std::function<std::vector<desktop::Command>(const std::shared_ptr<desktop::AppState>&)>;

  // The group with no data folder, signed in.
  explicit ApiCommandTest(Group group) {
    serve(group);
    sign_in("access-1", "refresh-1");
  }
  // Nothing served and nobody signed in until the fixture calls serve().
  ApiCommandTest() = default;

  // A new state over `client` and a dispatcher of these commands alone.
  void serve(const Commands& commands, std::optional<std::filesystem::path> data_dir = std::nullopt) {
    state = state_over(client, std::move(data_dir));
    harness = std::make_unique<DispatchHarness>(desktop::CommandTable(commands(state)));
  }

  std::filesystem::path data_dir() const { return temp.path() / "data"; }

  // Signed in with a re-authentication that is still valid, so a signed-in request carries both.
  void sign_in_recently() {
    sign_in("access-1", "refresh-1");
    api::set_reauth_token(*client, api::CachedToken{"reauth-1", clock.now() + std::chrono::hours(1)});
  }

  Reply call(std::string name, std::string args = "{}") { return harness->call(std::move(name), std::move(args)); }

  // The one request sent to the path under the API prefix; a failure when there was not exactly one.
  RecordedRequest only_request(std::string_view path) {
    const auto sent = server.requests_to(fmt::format("/api/v1{}", path));
    EXPECT_EQ(sent.size(), 1u) << path;
    return sent.empty() ? RecordedRequest{"<none>", "<none>", "<none>", {}, "<none>", 0} : sent.back();
  }

  // Each (command, arguments) call is refused, and none of them reaches the server.
  void expect_refused_before_sending(const std::vector<std::pair<std::string, std::string>>& calls) {
    for (const auto& [command, args] : calls) {
      SCOPED_TRACE(command + " " + args);
      EXPECT_TRUE(std::holds_alternative<Refusal>(call(command, args)));
    }
    EXPECT_TRUE(server.requests().empty());
  }

  // The code of a failed command, or a text that says what came instead.
  static std::string error_code(const Reply& reply) {
    const auto* error = std::get_if<CommandError>(&reply);
    return error == nullptr ? "<not a command error>" : error->code;
  }
  // The message of a "decode" failure, or a text that says what came instead.
  static std::string decode_message(const Reply& reply) {
    const auto* error = std::get_if<CommandError>(&reply);
    if (error == nullptr || error->code != "decode") return "<not a decode error>";
    return error->message;
  }
  // The refusal's text, or a text that says what came instead.
  static std::string refusal_text(const Reply& reply) {
    const auto* refusal = std::get_if<Refusal>(&reply);
    return refusal == nullptr ? "<not a refusal>" : refusal->text;
  }

  TempDir temp;
  std::shared_ptr<desktop::AppState> state;
  std::unique_ptr<DispatchHarness> harness;
};

}  // namespace qm::test
