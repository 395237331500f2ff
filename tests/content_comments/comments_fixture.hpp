#pragma once
// The comment commands alone in a dispatcher over a client of the fake community API.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "desktop/commands/comments.hpp"
#include "desktop/state/state.hpp"
#include "tests/support/api_fixture.hpp"
#include "tests/support/desktop/shell_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

using Reply = desktop::Answer;
using desktop::CommandError;
using desktop::Ok;
using desktop::Refusal;

// One post and one comment id; the upper-case and braced forms are what a page might send.
inline const std::string post_id = "0f8c2a4e-5b6d-4e7f-9a1b-2c3d4e5f6a7b";
inline const std::string post_id_upper = "0F8C2A4E-5B6D-4E7F-9A1B-2C3D4E5F6A7B";
inline const std::string comment_id = "7d1e2f3a-4b5c-4d6e-8f9a-0b1c2d3e4f5a";
inline const std::string comment_id_braced = "{7D1E2F3A-4B5C-4D6E-8F9A-0B1C2D3E4F5A}";

inline const std::string unauthorized = R"({"error":{"code":"unauthorized","message":"token expired"}})";

// A comment as the API may send it: only the required keys.
inline std::string bare_comment(std::string_view body = "hello") {
  return R"({"id":")" + comment_id + R"(","news_id":")" + post_id + R"(","body":")" + std::string(body) +
         R"(","created_at":"2026-03-01T10:00:00Z"})";
}
// The same comment as every reply writes it: all eight keys, defaults filled in.
inline std::string bare_comment_reply(std::string_view body = "hello") {
  return R"({"id":")" + comment_id + R"(","news_id":")" + post_id +
         R"(","author_nickname":null,"author_role":"player","body":")" + std::string(body) +
         R"(","created_at":"2026-03-01T10:00:00Z","edited_at":null,"mine":false})";
}

class CommentCommands : public ApiTest {
 protected:
  CommentCommands()
      : state(std::make_shared<desktop::AppState>("", temp.path() / "data", direct_http_client(), client,
                                                  net::ProxyMode::off, desktop::default_services().core)),
        harness(desktop::CommandTable(desktop::comment_commands(state))) {}

  Reply call(std::string name, std::string args = "{}") { return harness.call(std::move(name), std::move(args)); }

  // The code of a failed call, or "<not a command error>".
  static std::string code_of(const Reply& reply) {
    const auto* error = std::get_if<CommandError>(&reply);
    return error ? error->code : "<not a command error>";
  }
  static std::string message_of(const Reply& reply) {
    const auto* error = std::get_if<CommandError>(&reply);
    return error ? error->message : "<not a command error>";
  }

  TempDir temp;
  std::shared_ptr<desktop::AppState> state;
  DispatchHarness harness;
};

}  // namespace qm::test
