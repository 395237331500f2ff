// The staff user commands' table entries: UI names and argument keys.
#include "desktop/commands/staff/users.hpp"
#include "desktop/dispatcher/bind.hpp"

namespace qm::desktop {

namespace {

using json::Uuid;

}  // namespace

// Binding is positional: the argument descriptors after each lambda are read in the order of its
// parameters following CommandEnv, so both lists have to change together. Swapping two of one
// type, such as "limit" and "offset", would still compile and pass the wrong values. Each lambda
// holds its own copy of the shared pointer, which keeps the AppState alive for as long as the
// command exists.
std::vector<Command> staff_user_commands(const std::shared_ptr<AppState>& state) {
  return {
      command("staff_users", Runs::on_pool,
              [state](const CommandEnv&, const std::string& q, bool banned_only, std::uint32_t limit,
                      std::uint32_t offset) { return staff_users(*state, q, banned_only, limit, offset); },
              arg<std::string>("q"), arg<bool>("bannedOnly"), arg<std::uint32_t>("limit"),
              arg<std::uint32_t>("offset")),
      command("staff_user", Runs::on_pool, [state](const CommandEnv&, const Uuid& id) { return staff_user(*state, id); },
              arg<Uuid>("id")),
      command("staff_set_role", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id, const std::string& role) {
                // The role is still free text here; staff_set_role turns it into a role value
                // before the API call.
                return staff_set_role(*state, id, role);
              },
              arg<Uuid>("id"), arg<std::string>("role")),
      command("staff_ban", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id, const std::string& reason,
                      const std::optional<std::string>& until) { return staff_ban(*state, id, reason, until); },
              arg<Uuid>("id"), arg<std::string>("reason"), optional_arg<std::string>("until")),
      command("staff_unban", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id) { return staff_unban(*state, id); }, arg<Uuid>("id")),
      command("staff_set_nickname", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id, const std::string& nickname) {
                // A call without "nickname" is refused before this runs, while an empty string is
                // passed on unchecked.
                return staff_set_nickname(*state, id, nickname);
              },
              arg<Uuid>("id"), arg<std::string>("nickname")),
      command("staff_revoke_user_sessions", Runs::on_pool,
              [state](const CommandEnv&, const Uuid& id) { return staff_revoke_user_sessions(*state, id); },
              arg<Uuid>("id")),
      command("staff_stats", Runs::on_pool, [state](const CommandEnv&) { return staff_stats(*state); }),
      command("staff_audit", Runs::on_pool,
              [state](const CommandEnv&, const std::optional<std::int64_t>& before, std::uint32_t limit) {
                // Only "before" may be left out, and it then stays std::nullopt down to the API
                // call; a call without "limit" is refused.
                return staff_audit(*state, before, limit);
              },
              optional_arg<std::int64_t>("before"), arg<std::uint32_t>("limit")),
      command("staff_upload_image", Runs::on_pool,
              [state](const CommandEnv&, const RawBody& body) { return staff_upload_image(*state, body); },
              raw_body_arg()),
  };
}

}  // namespace qm::desktop
