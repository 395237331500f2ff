#pragma once
// The account commands behind a real dispatcher, over an AppState whose API client talks to the
// fake community API, with a temporary data folder for "settings.json".
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/commands/account/account.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {

inline std::string me_json(std::optional<std::string_view> nickname = std::nullopt) {
  const std::string profile =
      nickname ? fmt::format(R"(,"game_profile":{{"game_profile_id":"0F1E2D3C4B5A69788796A5B4C3D2E1F0","nickname":"{}"}})",
                             *nickname)
               : "";
  return fmt::format(R"({{"platform_user_id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","email":"steve@example.org",)"
                     R"("created_at":"2026-01-01T00:00:00Z","role":"admin","totp_enabled":true,"extra":[1]{}}})",
                     profile);
}

// The record as the commands write it back.
inline std::string me_reply(std::optional<std::string_view> nickname = std::nullopt) {
  const std::string profile =
      nickname ? fmt::format(R"({{"game_profile_id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","nickname":"{}"}})", *nickname)
               : "null";
  return fmt::format(R"({{"platform_user_id":"5a0c4b3e-1f2d-4e5f-8a9b-0c1d2e3f4a5b","email":"steve@example.org",)"
                     R"("created_at":"2026-01-01T00:00:00Z","role":"admin","email_verified":false,)"
                     R"("totp_enabled":true,"game_profile":{}}})",
                     profile);
}

inline std::string session_with(std::string_view access, std::string_view refresh,
                                std::optional<std::string_view> nickname = std::nullopt) {
  return fmt::format(R"({{"me":{},"refresh_token":"{}","access_token":"{}","expires_in":3600}})", me_json(nickname),
                     refresh, access);
}

class AccountTest : public ApiCommandTest {
 protected:
  AccountTest() { use_client(client); }

  // Rebuilds the state and the dispatcher over another client, such as one of unreachable addresses.
  void use_client(std::shared_ptr<api::ApiClient> other) {
    client = std::move(other);
    serve(desktop::account_commands, data_dir());
  }

  std::filesystem::path settings_file() const { return data_dir() / "settings.json"; }
};

inline Reply error_reply(std::string code, std::string message) {
  return Reply(CommandError{std::move(code), std::move(message)});
}

inline const Reply null_reply{Ok{"null"}};
inline const Reply signed_out_reply{CommandError{"signed_out", "not signed in"}};

}  // namespace qm::test
