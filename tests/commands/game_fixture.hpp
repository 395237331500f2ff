#pragma once
// The game commands behind a real dispatcher over an AppState with its own data folder, where the
// player "Steve" has 2048 MiB and connects directly; the services are the launch tests' fakes, or a
// port that refuses every connection for tests that must not get that far.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/instances/instance.hpp"
#include "desktop/services.hpp"
#include "desktop/state/state.hpp"
#include "tests/support/game_events.hpp"
#include "tests/support/game_services.hpp"
#include "tests/support/desktop/shell_fixture.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

inline constexpr std::string_view player_settings = R"({"nickname":"Steve","memoryMb":2048,"proxyMode":"off"})";

inline const desktop::CommandError session_busy{"launcher", "the game is already starting or running"};
inline const desktop::CommandError launcher_too_old{"launcher_too_old", "this launcher is too old, update it to play"};

// Every address on the fake game services; the community API at the same server answers 404.
desktop::Services services_of(const FakeGameServices& fake);
// Every address on a port that refuses connections.
desktop::Services refused_services(const RefusingPort& port);

class GameFixture {
 public:
  // No data folder at all when `with_data_dir` is false.
  explicit GameFixture(desktop::Services services, bool with_data_dir = true);

  desktop::Answer call(std::string name, std::string json) { return shell_.call(std::move(name), std::move(json)); }
  // Handed over without waiting; the answer comes to `reply`.
  void start(std::string name, std::string json, desktop::Reply reply);
  // The channel messages queued so far, read back.
  std::vector<SeenEvent> events();

  // A vanilla instance of game_version written straight to the store.
  core::Instance put_instance(std::string_view name, std::optional<std::uint32_t> memory_mb = std::nullopt,
                              std::string_view version = game_version);

  std::filesystem::path data_dir() const { return temp_.path() / "data"; }
  desktop::AppState& state() { return *state_; }

 private:
  TempDir temp_;
  std::shared_ptr<desktop::AppState> state_;
  DispatchHarness shell_;
};

}  // namespace qm::test
