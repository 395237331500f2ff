/*
 * Builds an AppState over a temporary data folder and puts the state commands behind a dispatcher,
 * so a test can drive them by name and JSON text. Settings go to disk before the state is created,
 * and the commands and their environment then share that one state. Messages queued by a command
 * are read back as events.
 */
#include "tests/commands/game_fixture.hpp"

#include <gtest/gtest.h>

#include "core/instances/store.hpp"
#include "desktop/state/commands.hpp"

namespace qm::test {

namespace {

std::shared_ptr<desktop::AppState> make_state(std::optional<std::filesystem::path> data_dir,
                                              desktop::Services services) {
  // Written before AppState::create, so the player's settings are there from the state's first
  // read. Without a data folder there is nowhere to put them.
  if (data_dir) write_file(*data_dir / "settings.json", player_settings);
  desktop::StateOptions options;
  options.find_data_dir = [data_dir] { return data_dir; };
  options.services = std::move(services);
  return desktop::AppState::create(std::move(options));
}

}  // namespace

desktop::Services services_of(const FakeGameServices& fake) {
  return desktop::Services{fake.services(), fake.server.base_url(), ""};
}

desktop::Services refused_services(const RefusingPort& port) {
  const std::string at = port.base_url();
  return desktop::Services{core::Services{{at, at}, {at, at, at, at}, {at}}, at, ""};
}

// Members are initialised in the order they are declared: temp_ first, because data_dir() reads it
// here, then state_, which shell_ is built from.
GameFixture::GameFixture(desktop::Services services, bool with_data_dir)
    : state_(make_state(with_data_dir ? std::optional(data_dir()) : std::nullopt, std::move(services))),
      shell_(desktop::CommandTable(desktop::state_commands(state_, "0.1.43")),
             desktop::CommandEnv{state_, platform::windows_x86_64()}) {}

void GameFixture::start(std::string name, std::string json, desktop::Reply reply) {
  shell_.dispatcher().invoke(
      desktop::Invocation{std::move(name), desktop::Payload{desktop::JsonPayload{std::move(json)}}, std::move(reply)});
}

std::vector<SeenEvent> GameFixture::events() {
  std::vector<std::string> messages;
  for (const auto& message : shell_.events()) messages.push_back(message.json);
  return read_events(messages);
}

core::Instance GameFixture::put_instance(std::string_view name, std::optional<std::uint32_t> memory_mb,
                                         std::string_view version) {
  auto instance = core::create_instance_on_disk(data_dir(), name, version, core::loader::Vanilla{});
  EXPECT_TRUE(instance) << instance.error().message();
  // EXPECT_TRUE records a failure and goes on, so this return keeps the lines below from
  // dereferencing a failed result.
  if (!instance) return {};
  instance->memory_mb = memory_mb;
  EXPECT_TRUE(core::write_instance(data_dir(), *instance));
  return *instance;
}

}  // namespace qm::test
