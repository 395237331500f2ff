/*
 * Gathers the command groups of the whole application into a single CommandTable. Each group
 * function returns its own list, and append moves those entries onto one vector that the table
 * then takes over. The groups that need shared state receive the same AppState, so a change made
 * by one command is visible to the others.
 */
#include "desktop/commands/table.hpp"

#include <utility>
#include <vector>

#include "desktop/commands/account/account.hpp"
#include "desktop/commands/content/comments.hpp"
#include "desktop/commands/content/content.hpp"
#include "desktop/commands/app/info.hpp"
#include "desktop/commands/content/modpack.hpp"
#include "desktop/commands/shop/shop.hpp"
#include "desktop/commands/staff/catalogue.hpp"
#include "desktop/commands/staff/content.hpp"
#include "desktop/commands/staff/users.hpp"
#include "desktop/commands/staff/wallet.hpp"
#include "desktop/state/commands.hpp"

namespace qm::desktop {

namespace {

// The group is taken by value so that its entries can be moved out and not copied.
void append(std::vector<Command>& commands, std::vector<Command> group) {
  for (auto& command : group) commands.push_back(std::move(command));
}

}  // namespace

CommandTable build_command_table(const std::shared_ptr<AppState>& state, const std::string& package_version,
                                 std::shared_ptr<const SelfUpdateSetup> self_update) {
  std::vector<Command> commands;
  append(commands, info_commands());
  append(commands, state_commands(state, package_version));
  append(commands, content_commands(state));
  append(commands, comment_commands(state));
  append(commands, account_commands(state));
  append(commands, modpack_commands(state));
  append(commands, shop_commands(state));
  append(commands, staff_user_commands(state));
  append(commands, staff_wallet_commands(state));
  append(commands, staff_catalogue_commands(state));
  append(commands, staff_content_commands(state));
  // One PendingUpdate is created per table and handed only to this group. self_update is moved
  // because this is its last use.
  append(commands, update_commands(state, std::make_shared<PendingUpdate>(), std::move(self_update)));
  return CommandTable(std::move(commands));
}

}  // namespace qm::desktop
