// The account commands' table entries: UI names and argument keys.
#include "desktop/commands/account/account.hpp"
#include "desktop/dispatcher/bind.hpp"

namespace qm::desktop {

namespace {

using api::Secret;
using Code = std::optional<Secret>;

}  // namespace

// Each handler captures its own copy of `state`, so the AppState lives as long as the table or a
// copy of one of its entries. The handlers dereference the pointer without a test, so it must not
// be null. The argument descriptors stand in the same order as the lambda parameters after
// CommandEnv, and the two lists have to be changed together.
std::vector<Command> account_commands(const std::shared_ptr<AppState>& state) {
  // The braces form an initializer_list, whose elements are const, so each Command is copied into
  // the vector. A capture added to a handler therefore has to be copyable, as the shared_ptr is.
  return {
      command("account_me", Runs::on_pool, [state](const CommandEnv&) { return account_me(*state); }),
      command("account_login", Runs::on_pool,
              [state](const CommandEnv&, const std::string& login, const Secret& password, const Code& code) {
                // Here and in account_reauth the code may be absent. It then travels on as an
                // empty optional, and account_login hands it unchanged to the API.
                return account_login(*state, login, password, code);
              },
              arg<std::string>("login"), arg<Secret>("password"), optional_arg<Secret>("code")),
      command("account_register", Runs::on_pool,
              [state](const CommandEnv&, const std::string& email, const Secret& password,
                      const std::string& nickname) { return account_register(*state, email, password, nickname); },
              arg<std::string>("email"), arg<Secret>("password"), arg<std::string>("nickname")),
      command("account_logout", Runs::on_pool, [state](const CommandEnv&) { return account_logout(*state); }),
      command("account_change_nickname", Runs::on_pool,
              [state](const CommandEnv&, const std::string& nickname) {
                // The callee takes a string_view into this argument, which outlives the call
                // because the handler waits for the result.
                return account_change_nickname(*state, nickname);
              },
              arg<std::string>("nickname")),
      command("account_change_password", Runs::on_pool,
              [state](const CommandEnv&, const Secret& old_password, const Secret& new_password) {
                // Both passwords have the type Secret, so exchanging them would still compile. Old
                // comes first here, in the descriptors and in account_change_password.
                return account_change_password(*state, old_password, new_password);
              },
              arg<Secret>("oldPassword"), arg<Secret>("newPassword")),
      command("account_forgot_password", Runs::on_pool,
              [state](const CommandEnv&, const std::string& email) { return account_forgot_password(*state, email); },
              arg<std::string>("email")),
      command("account_reset_password", Runs::on_pool,
              [state](const CommandEnv&, const std::string& email, const Secret& code, const Secret& password) {
                // The code precedes the new password. As both are Secrets, only their position
                // tells them apart, here and in the descriptor list.
                return account_reset_password(*state, email, code, password);
              },
              arg<std::string>("email"), arg<Secret>("code"), arg<Secret>("password")),
      command("account_send_email_code", Runs::on_pool,
              [state](const CommandEnv&) { return account_send_email_code(*state); }),
      command("account_verify_email", Runs::on_pool,
              [state](const CommandEnv&, const Secret& code) { return account_verify_email(*state, code); },
              arg<Secret>("code")),
      command("account_totp_setup", Runs::on_pool, [state](const CommandEnv&) { return account_totp_setup(*state); }),
      command("account_totp_enable", Runs::on_pool,
              [state](const CommandEnv&, const Secret& code) { return account_totp_enable(*state, code); },
              arg<Secret>("code")),
      command("account_totp_disable", Runs::on_pool,
              [state](const CommandEnv&, const Secret& code) { return account_totp_disable(*state, code); },
              arg<Secret>("code")),
      command("account_reauth", Runs::on_pool,
              [state](const CommandEnv&, const Secret& password, const Code& code) {
                // The same password and optional code as for a login, but without a login name,
                // and the answer carries no account record.
                return account_reauth(*state, password, code);
              },
              arg<Secret>("password"), optional_arg<Secret>("code")),
      command("account_sessions", Runs::on_pool, [state](const CommandEnv&) { return account_sessions(*state); }),
      command("account_revoke_session", Runs::on_pool,
              [state](const CommandEnv&, const json::Uuid& id) { return account_revoke_session(*state, id); },
              arg<json::Uuid>("id")),
      command("account_revoke_all", Runs::on_pool, [state](const CommandEnv&) { return account_revoke_all(*state); }),
      command("account_history", Runs::on_pool, [state](const CommandEnv&) { return account_history(*state); }),
  };
}

}  // namespace qm::desktop
