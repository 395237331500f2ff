/*
 * Starts the game for a plain version or a saved instance, and reinstalls an instance's version on
 * request. play and play_instance each build a LaunchRequest and hand it to run_game_session,
 * which takes the guard, checks the launcher's age and launches. repair_instance takes the guard
 * itself and stops after the install. play_command and game_exit_reply give the play commands one
 * way to read arguments and write replies, and other command tables can use them too.
 */
#include "desktop/commands/game/game.hpp"

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/install/install.hpp"
#include "core/instances/store.hpp"
#include "core/settings.hpp"
#include "desktop/commands/game/launch.hpp"
#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"
#include "desktop/state/session.hpp"
#include "platform/system.hpp"

namespace qm::desktop {

namespace {

namespace fs = std::filesystem;

// Only the version and loader of the request matter here; its game folder and memory limit play no
// part in an install.
CommandResult<void> install_instance(const AppState& state, const fs::path& data_dir,
                                     const core::LaunchRequest& request, core::EventChannel& channel) {
  auto settings = from_core(core::load_settings(data_dir));
  if (!settings) return std::unexpected(std::move(settings).error());
  auto installed = core::install_version(state.http, data_dir, request.version, request.loader,
                                         static_cast<std::size_t>(settings->concurrency),
                                         platform::current_platform(), channel, state.services);
  // The install's error is converted directly because its success value is dropped: the caller
  // learns only that the install worked.
  if (!installed) return core_failure(std::move(installed).error());
  return {};
}

}  // namespace

CommandResult<core::LaunchRequest> load_instance_for_command(const fs::path& data_dir, std::string_view instance_id) {
  auto instance = from_core(core::read_instance(data_dir, instance_id));
  if (!instance) return std::unexpected(std::move(instance).error());
  // The order of the fields matters. Initializers run from top to bottom, so game_dir reads
  // instance->id before the next line moves it away; with the two swapped, the folder would be
  // built from a moved-from id.
  return core::LaunchRequest{
      .loader = std::move(instance->loader),
      .version = std::move(instance->version),
      .game_dir = core::instance_game_dir(data_dir, instance->id),
      .instance_id = std::move(instance->id),
      .memory_mb = instance->memory_mb,
  };
}

// Callers must not hold the guard already, since it is taken here. It is taken before the gate and
// stays in this local until the game has exited, so a second session cannot begin in between.
CommandResult<core::GameExit> run_game_session(AppState& state, core::EventChannel& channel,
                                               core::LaunchRequest request) {
  auto guard = GameSessionGuard::take(state);
  if (!guard) return std::unexpected(std::move(guard).error());
  if (auto gate = check_launcher_not_too_old(state); !gate) return std::unexpected(std::move(gate).error());
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // The std::nullopt means that no server is joined; play_server passes its target in this place.
  auto exit = core::launch_game(launch_context(state, std::move(*data_dir)), channel, request, std::nullopt);
  if (!exit) return std::unexpected(command_error_from_launch(std::move(exit).error()));
  return *exit;
}

// Needs the data directory only to work out the game folder; run_game_session looks it up again
// for the launch. With no instance behind it, the request carries neither an id nor a memory limit
// of its own.
CommandResult<core::GameExit> play(AppState& state, std::string_view version_id, core::EventChannel& channel) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  return run_game_session(state, channel,
                          core::LaunchRequest{.loader = core::loader::Vanilla{},
                                              .version = std::string(version_id),
                                              .game_dir = core::vanilla_game_dir(*data_dir),
                                              .instance_id = std::nullopt,
                                              .memory_mb = std::nullopt});
}

CommandResult<core::GameExit> play_instance(AppState& state, std::string_view instance_id,
                                            core::EventChannel& channel) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  auto request = load_instance_for_command(*data_dir, instance_id);
  if (!request) return std::unexpected(std::move(request).error());
  // The guard is left to run_game_session. Taking it here as well would make the second attempt
  // meet the first one's hold.
  return run_game_session(state, channel, std::move(*request));
}

// Takes the guard before reading the instance, the reverse of play_instance, so a running session
// is reported ahead of a broken instance. The files then cannot be reinstalled under a game
// started through these commands.
CommandResult<void> repair_instance(AppState& state, std::string_view instance_id, core::EventChannel& channel) {
  auto guard = GameSessionGuard::take(state);
  if (!guard) return std::unexpected(std::move(guard).error());
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  auto request = load_instance_for_command(*data_dir, instance_id);
  if (!request) return std::unexpected(std::move(request).error());
  return install_instance(state, *data_dir, *request, channel);
}

// Has three outcomes: a failed run answers with its command error, an exit that can be serialized
// with its JSON, and one that cannot with a plain text refusal, even though the game did run.
Answer game_exit_reply(CommandResult<core::GameExit> result) {
  if (!result) return std::move(result).error();
  auto text = core::serialize_game_exit(*result);
  if (!text) return Refusal{fmt::format("could not write the game's exit: {}", text.error().to_string())};
  return Ok{std::move(*text)};
}

// name and key are views, and key is captured by the lambda, so both must refer to text that
// outlives the command, as the string literals in the tables do. Both arguments are read before
// run is called, so a bad argument never starts a session.
Command play_command(std::string_view name, std::string_view key, PlayRun run) {
  return Command{name, Runs::on_pool, true, [key, run = std::move(run)](const Call& call) -> Answer {
                   auto value = detail::read_arg(call, arg<std::string>(key));
                   if (!value) return std::move(value).error();
                   auto channel = detail::read_arg(call, events_arg());
                   if (!channel) return std::move(channel).error();
                   return game_exit_reply(run(*value, *channel));
                 }};
}

// The shared_ptr copied into each lambda keeps the AppState alive while these commands exist.
std::vector<Command> game_commands(const std::shared_ptr<AppState>& state) {
  return {
      play_command("play", "versionId",
                   [state](const std::string& version_id, core::EventChannel& channel) {
                     return play(*state, version_id, channel);
                   }),
      play_command("play_instance", "instanceId",
                   [state](const std::string& instance_id, core::EventChannel& channel) {
                     return play_instance(*state, instance_id, channel);
                   }),
      command(
          "repair_instance", Runs::on_pool,
          [state](const CommandEnv&, const std::string& instance_id, core::EventChannel& channel) {
            return repair_instance(*state, instance_id, channel);
          },
          arg<std::string>("instanceId"), events_arg()),
  };
}

}  // namespace qm::desktop
