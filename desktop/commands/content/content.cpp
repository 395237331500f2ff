/*
 * Answers the page's requests for servers, modpacks, a server's local instance and the staff
 * console. Most of the functions forward to the api layer with the shared client and convert the
 * outcome with from_api; server_local instead looks in the data directory and converts with
 * from_core. The command table at the end binds the page's keys to these functions.
 */
#include "desktop/commands/content/content.hpp"

#include <string>

#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

CommandResult<std::vector<api::GameServer>> servers(const AppState& state) {
  return from_api(api::servers(*state.api));
}

CommandResult<std::vector<api::Modpack>> modpacks(const AppState& state) {
  return from_api(api::modpacks(*state.api));
}

CommandResult<api::Modpack> modpack(const AppState& state, std::string_view slug) {
  return from_api(api::modpack(*state.api, slug));
}

// Makes no api call, so it needs only a usable data directory. A failure to get that directory is
// already a command error and is passed on without conversion.
CommandResult<core::ServerLocalInfo> server_local(const AppState& state, std::string_view modpack_slug) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  return from_core(core::server_local_info(*data_dir, modpack_slug));
}

CommandResult<std::vector<api::GameServer>> staff_servers(const AppState& state) {
  return from_api(api::staff_servers(*state.api));
}

CommandResult<api::RconAnswer> staff_rcon(const AppState& state, std::string_view slug, std::string_view command) {
  return from_api(api::staff_rcon(*state.api, slug, command));
}

std::vector<Command> content_commands(const std::shared_ptr<AppState>& state) {
  return {
      command("servers", Runs::on_pool, [state](const CommandEnv&) { return servers(*state); }),
      command("modpacks", Runs::on_pool, [state](const CommandEnv&) { return modpacks(*state); }),
      command("modpack", Runs::on_pool,
              [state](const CommandEnv&, const std::string& slug) { return modpack(*state, slug); },
              arg<std::string>("slug")),
      command("server_local", Runs::on_pool,
              [state](const CommandEnv&, const std::string& slug) { return server_local(*state, slug); },
              arg<std::string>("modpack")),
      command("staff_servers", Runs::on_pool, [state](const CommandEnv&) { return staff_servers(*state); }),
      command("staff_rcon", Runs::on_pool,
              [state](const CommandEnv&, const std::string& slug, const std::string& text) {
                // Both parameters are strings, so their order must follow the arg list below: slug
                // first, then the text under the key "command". A swap would compile and send the
                // command text as the slug.
                return staff_rcon(*state, slug, text);
              },
              arg<std::string>("slug"), arg<std::string>("command")),
  };
}

}  // namespace qm::desktop
