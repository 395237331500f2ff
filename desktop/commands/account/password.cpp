// The password and the e-mail address: change, reset by e-mailed code, verification.
#include "api/account/password.hpp"
#include "desktop/commands/account/account.hpp"
#include "desktop/commands/account/api_answer.hpp"

namespace qm::desktop {


CommandResult<api::Me> account_change_password(const AppState& state, const api::Secret& old_password,
                                               const api::Secret& new_password) {
  // The updated account goes straight to the caller. It does not pass through `remembered` as the
  // profile commands' accounts do, since a new password leaves the nickname alone.
  return from_api(api::change_password(*state.api, old_password, new_password));
}

CommandResult<void> account_forgot_password(const AppState& state, std::string_view email) {
  return from_api(api::forgot_password(*state.api, email));
}

CommandResult<void> account_reset_password(const AppState& state, std::string_view email, const api::Secret& code,
                                           const api::Secret& password) {
  // Success carries no account record, unlike account_change_password, so the caller learns only
  // that the reset was accepted.
  return from_api(api::reset_password(*state.api, email, code, password));
}

CommandResult<void> account_send_email_code(const AppState& state) {
  return from_api(api::send_email_code(*state.api));
}

CommandResult<api::Me> account_verify_email(const AppState& state, const api::Secret& code) {
  // Answers with the account record, so the caller can show the new state without a separate
  // account_me call.
  return from_api(api::verify_email(*state.api, code));
}

}  // namespace qm::desktop
