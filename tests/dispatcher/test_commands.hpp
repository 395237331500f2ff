#pragma once
// Commands that exist only in tests, to drive the dispatcher's paths that the built commands
// cannot reach yet: optional arguments, event channels, failures and exceptions on the pool.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/commands/app/info.hpp"
#include "desktop/dispatcher/bind.hpp"

namespace qm::test {

inline std::vector<desktop::Command> test_commands() {
  using namespace desktop;
  return {
      command("echo_memory", Runs::on_pool,
              [](const CommandEnv&, const std::optional<std::uint32_t>& memory) { return memory; },
              optional_arg<std::uint32_t>("memoryMb")),
      command("set_mod", Runs::on_pool,
              [](const CommandEnv&, const std::string& id, const std::string& file, bool enabled) {
                return id + "/" + file + (enabled ? "+" : "-");
              },
              arg<std::string>("instanceId"), arg<std::string>("fileName"), arg<bool>("enabled")),
      command("count_up", Runs::on_pool,
              [](const CommandEnv&, const std::string& label, core::EventChannel& events) {
                for (int i = 1; i <= 3; ++i) events.send(label + std::to_string(i));
                return label;
              },
              arg<std::string>("label"), events_arg()),
      command("echo_value", Runs::on_pool, [](const CommandEnv&, const json::Value& value) { return value; },
              arg<json::Value>("value")),
      command("refuse", Runs::on_pool,
              [](const CommandEnv&) -> CommandResult<void> { return std::unexpected(launcher_error("no")); }),
      command("explode", Runs::on_pool,
              [](const CommandEnv&) -> CommandResult<void> { throw std::runtime_error("boom"); }),
  };
}

// The built commands and the test commands in one table.
inline desktop::CommandTable table_with_test_commands() {
  auto commands = desktop::info_commands();
  for (auto& c : test_commands()) commands.push_back(std::move(c));
  return desktop::CommandTable(std::move(commands));
}

}  // namespace qm::test
