// Sign-in, registration, the account record, its nickname and sign-out.
#include "api/account/sign_in.hpp"
#include "core/log/log.hpp"
#include "core/settings.hpp"
#include "desktop/commands/account/account.hpp"
#include "desktop/commands/account/api_answer.hpp"

namespace qm::desktop {

using account::remembered;

void remember_account_nickname(const AppState& state, const api::Me& account) {
  // Without a data folder there is no settings file to update, and an account without a game
  // profile has no nickname to store. Neither case is logged.
  if (!state.data_dir || !account.game_profile) return;
  const auto& nickname = account.game_profile->nickname;
  // Set once the callback runs, which tells a failure before the settings were available from one
  // after, so that the warning below names the right step.
  bool read = false;
  auto stored = core::update_settings(*state.data_dir, [&](core::Settings& settings) {
    read = true;
    // An unchanged nickname answers false, so update_settings can tell it from a real change.
    if (settings.nickname == nickname) return false;
    settings.nickname = nickname;
    return true;
  });
  // A failure is only logged. The function returns nothing, so a settings file that cannot be
  // written does not turn a successful sign-in into an error.
  if (!stored) {
    log::warn(commands_log_target, read ? "could not save the account nickname" : "could not read settings",
              {{"error", stored.error().message()}});
  }
}

CommandResult<std::optional<api::Me>> account_me(const AppState& state) {
  auto me = api::signed_in_account(*state.api);
  // There are two layers to test: `me` holds a value when the request succeeded, and `*me` when
  // someone is signed in. This has to come before the move below, which gives the account away.
  if (me && *me) remember_account_nickname(state, **me);
  return from_api(std::move(me));
}

CommandResult<api::Me> account_login(const AppState& state, std::string_view login, const api::Secret& password,
                                     const std::optional<api::Secret>& code) {
  return remembered(state, api::sign_in(*state.api, login, password, code));
}

CommandResult<api::Me> account_register(const AppState& state, std::string_view email, const api::Secret& password,
                                        std::string_view nickname) {
  return remembered(state, api::register_account(*state.api, email, password, nickname));
}

CommandResult<void> account_logout(const AppState& state) {
  // No result of sign_out is examined, so the command answers success once the call returns.
  api::sign_out(*state.api);
  return {};
}

CommandResult<api::Me> account_change_nickname(const AppState& state, std::string_view nickname) {
  return remembered(state, api::change_nickname(*state.api, nickname));
}

}  // namespace qm::desktop
