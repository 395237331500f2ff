/*
 * Sets up the modpack commands for a test: make_state() joins an API client, the game services and
 * an optional data folder into an AppState, and the dispatcher runs the commands over it.
 */
#include "tests/support/modpack/command_fixture.hpp"

#include "api/client/client.hpp"
#include "desktop/commands/content/modpack.hpp"
#include "platform/system.hpp"
#include "tests/support/desktop/api_commands_fixture.hpp"

namespace qm::test {

namespace {

std::shared_ptr<desktop::AppState> make_state(std::optional<std::filesystem::path> data_dir, std::string api_base,
                                              core::Services services, std::shared_ptr<api::TokenStore> store) {
  if (data_dir) write_file(*data_dir / "settings.json", steve_settings);
  // The platform is fixed, whatever system runs the tests.
  auto api = api::ApiClient::create({{std::move(api_base)}, direct_http_client(), std::move(store), platform::windows_x86_64()});
  return state_over(std::move(api), std::move(data_dir), std::move(services));
}

}  // namespace

// Relies on the member order of the class: `store` and the temporary folder must exist before
// state_, and state_ before shell_. The client shares `store`, so tests can reach its tokens.
ModpackCommands::ModpackCommands(std::string api_base, core::Services services, bool with_data_dir)
    : state_(make_state(with_data_dir ? std::optional(data_dir()) : std::nullopt, std::move(api_base),
                        std::move(services), store)),
      shell_(desktop::CommandTable(desktop::modpack_commands(state_)),
             desktop::CommandEnv{state_, platform::windows_x86_64()}) {}

std::vector<SeenEvent> ModpackCommands::events() {
  std::vector<std::string> messages;
  for (const auto& message : shell_.events()) messages.push_back(message.json);
  return read_events(messages);
}

}  // namespace qm::test
