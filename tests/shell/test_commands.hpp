#pragma once
// Commands that exist only for the window's tests.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "desktop/commands/app/info.hpp"
#include "desktop/dispatcher/bind.hpp"

namespace qm::test {

inline std::vector<desktop::Command> window_test_commands() {
  using namespace desktop;
  auto commands = info_commands();
  commands.push_back(command(
      "echo", Runs::on_pool, [](const CommandEnv&, const json::Value& value) { return value; },
      arg<json::Value>("value")));
  // Numbered messages on one channel, from the worker that runs the command.
  commands.push_back(command(
      "burst", Runs::on_pool,
      [](const CommandEnv&, std::uint32_t count, core::EventChannel& events) {
        for (std::uint32_t i = 0; i < count; ++i) events.send(fmt::format(R"({{"event":"n","data":{}}})", i));
        return count;
      },
      arg<std::uint32_t>("count"), events_arg()));
  // One running number over two channels, taking turns.
  commands.push_back(command(
      "interleave", Runs::on_pool,
      [](const CommandEnv&, std::uint32_t count, core::EventChannel& first, core::EventChannel& second) {
        for (std::uint32_t i = 0; i < count; ++i)
          (i % 2 == 0 ? first : second).send(fmt::format(R"({{"event":"n","data":{}}})", i));
        return count;
      },
      arg<std::uint32_t>("count"), events_arg(), EventsArg{"second"}));
  commands.push_back(command("fail", Runs::on_pool, [](const CommandEnv&) -> CommandResult<void> {
    return std::unexpected(CommandError{"busy", "close the game before updating the launcher"});
  }));
  return commands;
}

}  // namespace qm::test
