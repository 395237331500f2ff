#pragma once
// The modpack commands behind a real dispatcher over an AppState of their own: a data folder where
// "Steve" plays with 2048 MiB, the community API and the game services at the given addresses, and
// a refresh token kept in memory.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/session/memory_token_store.hpp"
#include "core/install/services.hpp"
#include "desktop/state/state.hpp"
#include "tests/support/desktop/shell_fixture.hpp"
#include "tests/support/game_events.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

inline constexpr std::string_view steve_settings = R"({"nickname":"Steve","memoryMb":2048,"proxyMode":"off"})";

class ModpackCommands {
 public:
  // No data folder at all when `with_data_dir` is false.
  ModpackCommands(std::string api_base, core::Services services, bool with_data_dir = true);

  desktop::Answer call(std::string name, std::string json) { return shell_.call(std::move(name), std::move(json)); }
  // The channel messages queued since the last look, read back.
  std::vector<SeenEvent> events();

  std::filesystem::path data_dir() const { return temp_.path() / "data"; }
  desktop::AppState& state() { return *state_; }

  std::shared_ptr<api::MemoryTokenStore> store = std::make_shared<api::MemoryTokenStore>();

 private:
  TempDir temp_;
  std::shared_ptr<desktop::AppState> state_;
  DispatchHarness shell_;
};

}  // namespace qm::test
