// Two-factor setup, re-authentication, signed-in devices and the account history.
#include "api/account/devices.hpp"
#include "api/account/two_factor.hpp"
#include "core/qr/totp_svg.hpp"
#include "desktop/commands/account/account.hpp"
#include "desktop/commands/account/api_answer.hpp"

namespace qm::desktop {


CommandResult<TotpSetupReply> account_totp_setup(const AppState& state) {
  auto setup = api::totp_setup(*state.api);
  // The API's value and the reply are different types, so the error is converted by hand here
  // instead of passing the whole result through from_api.
  if (!setup) return std::unexpected(command_error_from_api(std::move(setup).error()));
  // Drawn before the next line moves `otpauth_url` into the reply. In the opposite order the QR
  // code would be made from a moved-from string.
  auto qr = core::totp_qr_svg(setup->otpauth_url);
  // The reply takes over the secret and the address by move, so `setup` must not be read after
  // this.
  return TotpSetupReply{std::move(setup->secret), std::move(setup->otpauth_url), std::move(qr)};
}

CommandResult<api::Me> account_totp_enable(const AppState& state, const api::Secret& code) {
  return from_api(api::totp_enable(*state.api, code));
}

// Turning two-factor off asks for a code just as turning it on does, and both answer with the
// account record.
CommandResult<api::Me> account_totp_disable(const AppState& state, const api::Secret& code) {
  return from_api(api::totp_disable(*state.api, code));
}

CommandResult<void> account_reauth(const AppState& state, const api::Secret& password,
                                   const std::optional<api::Secret>& code) {
  // Success has no value: the caller learns only that the password, and the code if one was given,
  // were accepted.
  return from_api(api::reauthenticate(*state.api, password, code));
}

CommandResult<std::vector<api::SessionInfo>> account_sessions(const AppState& state) {
  return from_api(api::device_sessions(*state.api));
}

CommandResult<void> account_revoke_session(const AppState& state, const json::Uuid& id) {
  return from_api(api::revoke_device_session(*state.api, id));
}

CommandResult<void> account_revoke_all(const AppState& state) { return from_api(api::revoke_all_sessions(*state.api)); }

CommandResult<api::History> account_history(const AppState& state) { return from_api(api::account_history(*state.api)); }

}  // namespace qm::desktop
