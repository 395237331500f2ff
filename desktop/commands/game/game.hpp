#pragma once
// The commands that start the game or check an instance's files: play (a plain version in the
// shared "vanilla" folder), play_instance and repair_instance. Each holds the game-session guard
// while it installs or plays; the two play commands also pass the launch gate after taking it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/events.hpp"
#include "core/launch/launch.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// The request for an instance that is about to be installed or started: its loader, version and
// own memory limit, its game folder and its id. The instance's failures come through as core errors.
CommandResult<core::LaunchRequest> load_instance_for_command(const std::filesystem::path& data_dir,
                                                             std::string_view instance_id);

// Takes the guard, passes the gate, then runs the session to the game's exit; the guard is
// released on every path.
CommandResult<core::GameExit> run_game_session(AppState& state, core::EventChannel& channel,
                                               core::LaunchRequest request);

// The version id goes to the install pipeline exactly as given; an unknown one fails there.
CommandResult<core::GameExit> play(AppState& state, std::string_view version_id, core::EventChannel& channel);

// The instance is read before the guard is taken, so a broken one is reported even while a game runs.
CommandResult<core::GameExit> play_instance(AppState& state, std::string_view instance_id,
                                            core::EventChannel& channel);

// Installs the instance's version again under the guard, without the gate and without a start.
CommandResult<void> repair_instance(AppState& state, std::string_view instance_id, core::EventChannel& channel);

// The play commands' answer: the GameExit's JSON, or the shell's plain text when its crash-report
// path cannot be written as text.
Answer game_exit_reply(CommandResult<core::GameExit> result);

// The function a play command runs with its one text argument and the page's channel.
using PlayRun = std::function<CommandResult<core::GameExit>(const std::string&, core::EventChannel&)>;

// A play command's table entry: reads the text argument under key and the "onEvent" channel, then
// answers through game_exit_reply.
Command play_command(std::string_view name, std::string_view key, PlayRun run);

// play, play_instance, repair_instance.
std::vector<Command> game_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
