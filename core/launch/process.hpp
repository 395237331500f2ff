#pragma once
// The game's process: started windowless in its game folder, every output line sent as a "log"
// event with its stream while it runs.
#include <chrono>
#include <expected>
#include <filesystem>

#include "core/error.hpp"
#include "core/events.hpp"
#include "core/launch/command_line/command_line.hpp"
#include "platform/process/process.hpp"

namespace qm::core {

struct GameRun {
  platform::ExitStatus status;
  std::chrono::steady_clock::duration length{};  // from the start to the exit
};

// Blocking until the game has exited. A failure to start it, or to read its output, is
// LaunchFailed naming the program.
std::expected<GameRun, CoreError> run_game(const GameCommandLine& line, const std::filesystem::path& game_dir,
                                           EventChannel& channel);

}  // namespace qm::core
