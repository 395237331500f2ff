#pragma once
// The comment commands alone in a dispatcher over a client of the fake community API, and the
// records they read and write.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "desktop/commands/content/comments.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {

// One post and one comment id; the upper-case and braced forms are what a page might send.
inline const std::string post_id = "0f8c2a4e-5b6d-4e7f-9a1b-2c3d4e5f6a7b";
inline const std::string post_id_upper = "0F8C2A4E-5B6D-4E7F-9A1B-2C3D4E5F6A7B";
inline const std::string comment_id = "7d1e2f3a-4b5c-4d6e-8f9a-0b1c2d3e4f5a";
inline const std::string comment_id_braced = "{7D1E2F3A-4B5C-4D6E-8F9A-0B1C2D3E4F5A}";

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

class CommentCommands : public ApiCommandTest {
 protected:
  CommentCommands() { serve(desktop::comment_commands, data_dir()); }

  // The message of a failed call, or "<not a command error>".
  static std::string message_of(const Reply& reply) {
    const auto* error = std::get_if<CommandError>(&reply);
    return error ? error->message : "<not a command error>";
  }
};

}  // namespace qm::test
