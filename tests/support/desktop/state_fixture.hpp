#pragma once
// An AppState over a temporary data folder, its commands behind a real dispatcher, and every
// service address on one loopback fake.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/state/state.hpp"
#include "desktop/state/commands.hpp"
#include "tests/support/desktop/shell_fixture.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

// The package version launcher_update compares in these tests.
inline constexpr std::string_view test_package_version = "0.1.43";

inline std::shared_ptr<desktop::AppState> state_with_data_dir(std::optional<std::filesystem::path> data_dir,
                                                              desktop::Services services = desktop::default_services()) {
  desktop::StateOptions options;
  options.find_data_dir = [data_dir] { return data_dir; };
  options.services = std::move(services);
  return desktop::AppState::create(std::move(options));
}

inline desktop::CommandTable state_table(const std::shared_ptr<desktop::AppState>& state) {
  return desktop::CommandTable(desktop::state_commands(state, std::string(test_package_version)));
}

// Game, loader and Java services below their own paths; the API at the server's root.
inline desktop::Services services_at(const FakeHttpServer& server) {
  desktop::Services services;
  services.core.game = {server.base_url(), server.url("/objects")};
  services.core.loaders = {server.url("/fabric/v2"), server.url("/quilt/v3"), server.url("/forge"),
                           server.url("/neoforge")};
  services.core.java = {server.url("/adoptium")};
  services.api_default_base = server.base_url();
  return services;
}

// A data folder whose settings ask for direct connections, with its state and dispatcher.
class StateFixture {
 public:
  explicit StateFixture(desktop::Services services = desktop::default_services(),
                        std::string_view settings = direct_settings) {
    write_file(data_dir() / "settings.json", settings);
    state_ = state_with_data_dir(data_dir(), std::move(services));
    shell_ = std::make_unique<DispatchHarness>(state_table(state_));
  }

  std::filesystem::path data_dir() const { return temp_.path() / "data"; }
  std::filesystem::path instance_dir(std::string_view id) const { return data_dir() / "instances" / id; }
  desktop::AppState& state() { return *state_; }
  desktop::Answer call(std::string name, std::string json) { return shell_->call(std::move(name), std::move(json)); }

 private:
  TempDir temp_;
  std::shared_ptr<desktop::AppState> state_;
  std::unique_ptr<DispatchHarness> shell_;
};

}  // namespace qm::test
