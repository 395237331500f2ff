#pragma once
// One group of commands behind a real dispatcher, over an AppState whose API client talks to the
// fake community API and holds a signed-in session.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/services.hpp"
#include "desktop/state/state.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/desktop/shell_fixture.hpp"

namespace qm::test {

using Reply = desktop::Answer;
using desktop::CommandError;
using desktop::Ok;
using desktop::Refusal;

inline const std::string unauthorized_answer = R"({"error":{"code":"unauthorized","message":"token expired"}})";

class ApiCommandTest : public ApiTest {
 protected:
  using Group = std::vector<desktop::Command> (*)(const std::shared_ptr<desktop::AppState>&);

  explicit ApiCommandTest(Group group) {
    state = std::make_shared<desktop::AppState>("", std::nullopt, direct_http_client(), client, net::ProxyMode::off,
                                                desktop::default_services().core);
    harness = std::make_unique<DispatchHarness>(desktop::CommandTable(group(state)));
    sign_in("access-1", "refresh-1");
  }

  Reply call(std::string name, std::string args = "{}") { return harness->call(std::move(name), std::move(args)); }

  // The one request sent to the path under the API prefix; a failure when there was not exactly one.
  RecordedRequest only_request(std::string_view path) {
    const auto sent = server.requests_to(fmt::format("/api/v1{}", path));
    EXPECT_EQ(sent.size(), 1u) << path;
    return sent.empty() ? RecordedRequest{"<none>", "<none>", "<none>", {}, "<none>", 0} : sent.back();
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

  std::shared_ptr<desktop::AppState> state;
  std::unique_ptr<DispatchHarness> harness;
};

}  // namespace qm::test
