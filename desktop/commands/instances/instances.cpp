/*
 * Connects the instance commands to the core functions that do the work on disk. Each function
 * resolves the data folder, passes it on with the arguments and turns a core failure into a
 * command error through from_core. Two refusals are decided at this level with launcher_error: a
 * memory limit out of range, and a deletion while the game flag is set. The rules for names,
 * versions, loaders and ids are left to core.
 */
#include "desktop/commands/instances/instances.hpp"

#include <string>

#include "core/instances/edit.hpp"
#include "core/instances/store.hpp"
#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

CommandResult<std::vector<core::Instance>> list_instances(const AppState& state) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  return from_core(core::scan_instances(*data_dir));
}

CommandResult<core::Instance> create_instance(const AppState& state, std::string_view name,
                                              std::string_view version, const core::Loader& loader) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // Name, version and loader go to the store as given; a refusal there comes back through
  // from_core as this command's error.
  return from_core(core::create_instance_on_disk(*data_dir, name, version, loader));
}

CommandResult<core::Instance> rename_instance(const AppState& state, std::string_view instance_id,
                                              std::string_view name) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // The core:: prefix is needed: inside this namespace the bare name finds the command itself,
  // which takes an AppState instead of a folder.
  return from_core(core::rename_instance(*data_dir, instance_id, name));
}

CommandResult<core::Instance> set_instance_memory(const AppState& state, std::string_view instance_id,
                                                  std::optional<std::uint32_t> memory_mb) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // Two kinds of empty meet here. An empty memory_mb is a valid request for no own limit, while an
  // empty result from from_mb means the number was refused. With 512, below the lower bound of
  // 1024, from_mb gives nothing and the command ends before any instance is touched.
  const auto memory = core::InstanceMemory::from_mb(memory_mb);
  // The page knows this refusal by the code "launcher", which no core error maps to.
  if (!memory) return std::unexpected(launcher_error("memory is out of range"));
  // Core takes the checked InstanceMemory type, not a bare number, so this call cannot be reached
  // with a value from_mb refused.
  return from_core(core::set_instance_memory(*data_dir, instance_id, *memory));
}

CommandResult<void> delete_instance(const AppState& state, std::string_view instance_id) {
  // A plain look at the flag: the guard is not taken, so a later game start is not held up.
  if (state.game_running.load()) return std::unexpected(launcher_error("wait until the game is closed"));
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  return from_core(core::delete_instance(*data_dir, instance_id));
}

// The state is captured by shared pointer, which keeps it alive for as long as a command exists.
// The names given to arg are the keys the page must send, listed in the order of the lambda's
// parameters.
std::vector<Command> instance_commands(const std::shared_ptr<AppState>& state) {
  return {
      command("list_instances", Runs::on_pool, [state](const CommandEnv&) { return list_instances(*state); }),
      command("create_instance", Runs::on_pool,
              [state](const CommandEnv&, const std::string& name, const std::string& version,
                      const core::Loader& loader) { return create_instance(*state, name, version, loader); },
              arg<std::string>("name"), arg<std::string>("version"), arg<core::Loader>("loader")),
      command("rename_instance", Runs::on_pool,
              [state](const CommandEnv&, const std::string& instance_id, const std::string& name) {
                return rename_instance(*state, instance_id, name);
              },
              arg<std::string>("instanceId"), arg<std::string>("name")),
      command("set_instance_memory", Runs::on_pool,
              [state](const CommandEnv&, const std::string& instance_id, const std::optional<std::uint32_t>& memory_mb) {
                // An empty optional is passed on unchanged, and so clears the limit instead of
                // being treated as an error.
                return set_instance_memory(*state, instance_id, memory_mb);
              },
              arg<std::string>("instanceId"), optional_arg<std::uint32_t>("memoryMb")),
      command("delete_instance", Runs::on_pool,
              [state](const CommandEnv&, const std::string& instance_id) { return delete_instance(*state, instance_id); },
              arg<std::string>("instanceId")),
  };
}

}  // namespace qm::desktop
