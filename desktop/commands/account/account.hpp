#pragma once
// The account commands: sign-in, registration, profile and sign-out; password and e-mail; two-factor
// setup and re-authentication; signed-in devices and history. Passwords and codes arrive as
// api::Secret, so that no refusal repeats them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/account/account.hpp"
#include "api/account/secret.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

inline constexpr std::string_view commands_log_target = "quillmarsh_launcher_lib::commands";

// The reply of account_totp_setup: the server's secret and URL, and the URL's QR code as SVG text,
// null when the URL is too long for one.
struct TotpSetupReply {
  std::string secret;
  std::string otpauth_url;
  std::optional<std::string> qr_svg;
};
constexpr auto describe(json::Tag<TotpSetupReply>) {
  return json::record<TotpSetupReply>("TotpSetupReply", json::required("secret", &TotpSetupReply::secret),
                                      json::required("otpauth_url", &TotpSetupReply::otpauth_url),
                                      json::optional("qr_svg", &TotpSetupReply::qr_svg));
}

// Copies the account's game nickname into "settings.json" when it differs; a failure is only a
// warning and leaves the file as it was.
void remember_account_nickname(const AppState& state, const api::Me& account);

// Null whenever no usable session is held; an error only when the server cannot tell.
CommandResult<std::optional<api::Me>> account_me(const AppState& state);
CommandResult<api::Me> account_login(const AppState& state, std::string_view login, const api::Secret& password,
                                     const std::optional<api::Secret>& code);
CommandResult<api::Me> account_register(const AppState& state, std::string_view email, const api::Secret& password,
                                        std::string_view nickname);
// Never fails: signed out locally whatever the server says.
CommandResult<void> account_logout(const AppState& state);
CommandResult<api::Me> account_change_nickname(const AppState& state, std::string_view nickname);

CommandResult<api::Me> account_change_password(const AppState& state, const api::Secret& old_password,
                                               const api::Secret& new_password);
CommandResult<void> account_forgot_password(const AppState& state, std::string_view email);
CommandResult<void> account_reset_password(const AppState& state, std::string_view email, const api::Secret& code,
                                           const api::Secret& password);
CommandResult<void> account_send_email_code(const AppState& state);
CommandResult<api::Me> account_verify_email(const AppState& state, const api::Secret& code);

CommandResult<TotpSetupReply> account_totp_setup(const AppState& state);
CommandResult<api::Me> account_totp_enable(const AppState& state, const api::Secret& code);
CommandResult<api::Me> account_totp_disable(const AppState& state, const api::Secret& code);
CommandResult<void> account_reauth(const AppState& state, const api::Secret& password,
                                   const std::optional<api::Secret>& code);

CommandResult<std::vector<api::SessionInfo>> account_sessions(const AppState& state);
CommandResult<void> account_revoke_session(const AppState& state, const json::Uuid& id);
// Signs this machine out even when the request fails; the request's error is still the answer.
CommandResult<void> account_revoke_all(const AppState& state);
CommandResult<api::History> account_history(const AppState& state);

// The eighteen commands above, all on the worker pool.
std::vector<Command> account_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
