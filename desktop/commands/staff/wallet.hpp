#pragma once
// The staff wallet commands: a user's wallet card, balance adjustments, refunds, revoked
// entitlements and grants to many accounts; thin signed-in clients that keep nothing between calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/staff/wallet.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

CommandResult<api::UserBalance> staff_user_balance(const AppState& state, const json::Uuid& id);
// The note is sent trimmed; no currency sends "coins".
CommandResult<api::AdjustResult> staff_adjust_balance(const AppState& state, const json::Uuid& id, std::int64_t amount,
                                                      std::string_view note,
                                                      const std::optional<std::string>& currency);
CommandResult<api::Balance> staff_refund(const AppState& state, const json::Uuid& order_id,
                                         const std::optional<std::string>& note);
CommandResult<void> staff_revoke_entitlement(const AppState& state, const json::Uuid& id,
                                             const std::optional<std::string>& note);
CommandResult<api::GrantResult> staff_grant(const AppState& state, const api::GrantInput& input);

// The five commands above, all on the worker pool.
std::vector<Command> staff_wallet_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
