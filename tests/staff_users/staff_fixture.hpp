#pragma once
// The staff user commands behind a real dispatcher, over an AppState whose API client talks to the
// fake community API, and the user records as the API sends them and the commands write them back.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/commands/staff/users.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/desktop/shell_fixture.hpp"

namespace qm::test {

using Reply = desktop::Answer;
using desktop::CommandError;
using desktop::Ok;
using desktop::Refusal;

inline const std::string user_id = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";
inline const std::string unauthorized_body = R"({"error":{"code":"unauthorized","message":"token expired"}})";

// A user as the API sends it: the three required keys, then `more` (each starting with ",").
inline std::string user_json(std::string_view more = "") {
  return fmt::format(R"({{"platform_user_id":"{}","email":"steve@example.org","created_at":"2026-01-01T00:00:00Z"{}}})",
                     user_id, more);
}

// The same user as the commands write it back: every key of the summary, in order.
inline std::string user_reply(std::string_view role = "player", std::string_view tail = "") {
  return fmt::format(R"({{"platform_user_id":"{}","email":"steve@example.org","game_profile_id":null,"nickname":null,)"
                     R"("role":"{}","created_at":"2026-01-01T00:00:00Z","banned_until":null,"ban_reason":null{}}})",
                     user_id, role, tail);
}

class StaffTest : public ApiTest {
 protected:
  StaffTest() {
    state = std::make_shared<desktop::AppState>("", std::nullopt, direct_http_client(), client, net::ProxyMode::off,
                                                desktop::default_services().core);
    harness = std::make_unique<DispatchHarness>(desktop::CommandTable(desktop::staff_user_commands(state)));
    sign_in("access-1", "refresh-1");
  }

  Reply call(std::string name, std::string args = "{}") { return harness->call(std::move(name), std::move(args)); }
  Reply call_with_bytes(std::string name, std::string bytes) {
    return harness->call(std::move(name), desktop::Payload{desktop::BytesPayload{std::move(bytes)}});
  }

  // The one request sent to the path under the API prefix; a failure when there was not exactly one.
  RecordedRequest only_request(std::string_view path) {
    const auto sent = server.requests_to(fmt::format("/api/v1{}", path));
    EXPECT_EQ(sent.size(), 1u) << path;
    return sent.empty() ? RecordedRequest{"<none>", "<none>", "<none>", {}, "<none>", 0} : sent.back();
  }

  // The message of a "decode" failure, or a text that says what came instead.
  static std::string decode_message(const Reply& reply) {
    const auto* error = std::get_if<CommandError>(&reply);
    if (error == nullptr || error->code != "decode") return "<not a decode error>";
    return error->message;
  }

  std::shared_ptr<desktop::AppState> state;
  std::unique_ptr<DispatchHarness> harness;
};

}  // namespace qm::test
