#pragma once
// Account records as the community API sends them: the role, the signed-in account and its game
// profile, two-factor setup, re-authentication, signed-in devices, sign-in attempts and nickname
// changes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace qm::api {

enum class Role : std::uint8_t { player, moderator, admin };

std::string_view role_name(Role role);
// Exact comparison: "moderator" and "admin" name those roles, every other text is a player.
Role role_from_text(std::string_view text);

}  // namespace qm::api

namespace qm::json {

// A role is read from any string (unknown names are players) and written as its name.
template <>
struct Kind<api::Role> {
  static Result<void> read(Reader& reader, api::Role& out);
  static Result<void> convert(const Value& value, api::Role& out);
  static void write(Writer& writer, api::Role role) { writer.string(api::role_name(role)); }
};

}  // namespace qm::json

namespace qm::api {

struct GameProfile {
  json::Uuid game_profile_id;
  std::string nickname;
};
constexpr auto describe(json::Tag<GameProfile>) {
  return json::record<GameProfile>("GameProfile", json::required("game_profile_id", &GameProfile::game_profile_id),
                                   json::required("nickname", &GameProfile::nickname));
}

// The signed-in account.
struct Me {
  json::Uuid platform_user_id;
  std::string email;
  std::string created_at;
  Role role = Role::player;
  bool email_verified = false;
  bool totp_enabled = false;
  std::optional<GameProfile> game_profile;
};
constexpr auto describe(json::Tag<Me>) {
  return json::record<Me>(
      "Me", json::required("platform_user_id", &Me::platform_user_id), json::required("email", &Me::email),
      json::required("created_at", &Me::created_at), json::defaulted("role", &Me::role),
      json::defaulted("email_verified", &Me::email_verified), json::defaulted("totp_enabled", &Me::totp_enabled),
      json::optional("game_profile", &Me::game_profile));
}

// One signed-in device of an account.
struct SessionInfo {
  json::Uuid id;
  std::optional<std::string> device_name;
  std::string created_at;
  std::string last_used_at;
};
constexpr auto describe(json::Tag<SessionInfo>) {
  return json::record<SessionInfo>("SessionInfo", json::required("id", &SessionInfo::id),
                                   json::optional("device_name", &SessionInfo::device_name),
                                   json::required("created_at", &SessionInfo::created_at),
                                   json::required("last_used_at", &SessionInfo::last_used_at));
}

// One sign-in attempt.
struct SignIn {
  bool success = false;
  std::optional<std::string> ip;
  std::optional<std::string> device_name;
  std::string created_at;
};
constexpr auto describe(json::Tag<SignIn>) {
  return json::record<SignIn>("SignIn", json::required("success", &SignIn::success),
                              json::optional("ip", &SignIn::ip),
                              json::optional("device_name", &SignIn::device_name),
                              json::required("created_at", &SignIn::created_at));
}

// One change of an account's game nickname.
struct NicknameChange {
  std::string old_nickname;
  std::string new_nickname;
  bool by_staff = false;
  std::string changed_at;
};
constexpr auto describe(json::Tag<NicknameChange>) {
  return json::record<NicknameChange>("NicknameChange",
                                      json::required("old_nickname", &NicknameChange::old_nickname),
                                      json::required("new_nickname", &NicknameChange::new_nickname),
                                      json::defaulted("by_staff", &NicknameChange::by_staff),
                                      json::required("changed_at", &NicknameChange::changed_at));
}

// The answer of starting two-factor setup: the shared secret and the provisioning URL holding it.
struct TotpSetup {
  std::string secret;
  std::string otpauth_url;
};
constexpr auto describe(json::Tag<TotpSetup>) {
  return json::record<TotpSetup>("TotpSetup", json::required("secret", &TotpSetup::secret),
                                 json::required("otpauth_url", &TotpSetup::otpauth_url));
}

// The answer of a re-authentication: a short-lived token for sensitive requests.
struct Reauth {
  std::string reauth_token;
  std::uint64_t expires_in = 0;  // seconds
};
constexpr auto describe(json::Tag<Reauth>) {
  return json::record<Reauth>("Reauth", json::required("reauth_token", &Reauth::reauth_token),
                              json::required("expires_in", &Reauth::expires_in));
}

// The account's sign-in attempts and nickname changes, in the server's order.
struct History {
  std::vector<SignIn> sign_ins;
  std::vector<NicknameChange> nicknames;
};
constexpr auto describe(json::Tag<History>) {
  return json::record<History>("History", json::defaulted("sign_ins", &History::sign_ins),
                               json::defaulted("nicknames", &History::nicknames));
}

}  // namespace qm::api
