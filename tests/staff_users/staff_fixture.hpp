#pragma once
// The staff user commands behind a real dispatcher, over an AppState whose API client talks to the
// fake community API, and the user records as the API sends them and the commands write them back.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "desktop/commands/staff/users.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {

inline const std::string user_id = "5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b";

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

class StaffTest : public ApiCommandTest {
 protected:
  StaffTest() : ApiCommandTest(desktop::staff_user_commands) {}

  Reply call_with_bytes(std::string name, std::string bytes) {
    return harness->call(std::move(name), desktop::Payload{desktop::BytesPayload{std::move(bytes)}});
  }
};

}  // namespace qm::test
