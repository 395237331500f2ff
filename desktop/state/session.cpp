#include "desktop/state/session.hpp"

#include <utility>

namespace qm::desktop {

std::expected<GameSessionGuard, CommandError> GameSessionGuard::take(AppState& state) {
  if (state.game_running.exchange(true)) {
    return std::unexpected(launcher_error("the game is already starting or running"));
  }
  return GameSessionGuard(state.game_running);
}

GameSessionGuard::GameSessionGuard(GameSessionGuard&& other) noexcept
    : flag_(std::exchange(other.flag_, nullptr)) {}

GameSessionGuard::~GameSessionGuard() {
  if (flag_ != nullptr) flag_->exchange(false);
}

std::expected<void, CommandError> check_launcher_not_too_old(const AppState& state) {
  if (state.launcher_too_old.load()) {
    return std::unexpected(CommandError{"launcher_too_old", "this launcher is too old, update it to play"});
  }
  return {};
}

}  // namespace qm::desktop
