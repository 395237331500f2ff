#pragma once
// The game-session guard over AppState's `game_running` flag, so that at most one game session,
// repair or modpack install runs at a time, and the launch gate over `launcher_too_old`.
#include <atomic>
#include <expected>

#include "desktop/dispatcher/command_error.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

// Proof that its holder set `game_running`; dropping it, on whatever path, clears the flag once.
class GameSessionGuard {
 public:
  // Code "launcher", "the game is already starting or running", when the flag is held already;
  // the flag then stays with its holder.
  static std::expected<GameSessionGuard, CommandError> take(AppState& state);

  GameSessionGuard(GameSessionGuard&& other) noexcept;
  GameSessionGuard& operator=(GameSessionGuard&&) = delete;
  GameSessionGuard(const GameSessionGuard&) = delete;
  GameSessionGuard& operator=(const GameSessionGuard&) = delete;
  ~GameSessionGuard();

 private:
  explicit GameSessionGuard(std::atomic<bool>& flag) : flag_(&flag) {}
  std::atomic<bool>* flag_;  // null once moved from
};

// Code "launcher_too_old", "this launcher is too old, update it to play", while the last successful
// version check found the launcher too old. Takes and releases nothing.
std::expected<void, CommandError> check_launcher_not_too_old(const AppState& state);

}  // namespace qm::desktop
