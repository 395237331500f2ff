/*
 * Carries out the instance commands against the data folder, doing the checks, the edits and the
 * folder removal here and leaving storage to the core store. Apart from deletion, which looks at
 * the game flag before it, a command starts by resolving the data folder and stops there if that
 * fails. Rename and the memory limit read an instance, change one field and write the whole
 * instance back. Core errors become command errors through from_core or core_failure, while
 * refusals decided here use launcher_error.
 */
#include "desktop/commands/instances.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/instances/instance_name.hpp"
#include "core/instances/store.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "core/text/utf8.hpp"
#include "desktop/dispatcher/bind.hpp"
#include "desktop/state/results.hpp"

namespace qm::desktop {

namespace fs = std::filesystem;

namespace {

// The game version becomes the name of its folder below versions/ when the instance is installed.
std::expected<void, core::CoreError> check_version_name(std::string_view version) {
  // Trimming serves the check alone: " 1.21 " is judged as "1.21", but the caller's text stays as
  // it was and is what the error quotes. A blank version passes here and goes on to the store.
  const auto trimmed = text::trim_whitespace(version);
  if (trimmed.empty() || core::check_path_component(trimmed)) return {};
  return std::unexpected(core::err::UnknownVersion{std::string(version)});
}

// No value means no own limit and passes; a number equal to either bound passes too.
bool memory_in_range(std::optional<std::uint32_t> memory_mb) {
  return !memory_mb || (*memory_mb >= core::min_memory_mb && *memory_mb <= core::max_memory_mb);
}

// The folder it was read from is the instance's id, whatever its file claims, so a copied folder
// never writes into the one it was copied from.
std::expected<core::Instance, core::CoreError> read_instance_in_folder(const fs::path& data_dir,
                                                                       std::string_view instance_id) {
  // Say folder "a" is copied to "b": the file in "b" still claims "a", but reading "b" gives the
  // id "b". The write later gets no folder name besides the one in the instance, so this has to
  // happen before any edit is stored. A failed read is returned as it is.
  auto instance = core::read_instance(data_dir, instance_id);
  if (instance) instance->id = std::string(instance_id);
  return instance;
}

// Gives back the instance it has just stored, so a command can answer with the new state without
// reading the file again. A failed write returns the error instead, and the edited copy is
// dropped.
std::expected<core::Instance, core::CoreError> written(const fs::path& data_dir, core::Instance instance) {
  if (auto stored = core::write_instance(data_dir, instance); !stored) return std::unexpected(stored.error());
  return instance;
}

// remove_all removes a link without following it, and takes a missing folder for success.
std::expected<void, core::CoreError> remove_instance_folder(const fs::path& folder) {
  std::error_code ec;
  // symlink_status describes a link itself, not its target, so a link whose target is gone still
  // counts as present and can be removed.
  const auto status = fs::symlink_status(folder, ec);
  // The type is tested before ec because a missing path may set ec as well. Reporting it here
  // matters, since remove_all would call a missing folder a success.
  if (status.type() == fs::file_type::not_found) {
    return std::unexpected(core::io_error(folder, std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  if (ec) return std::unexpected(core::io_error(folder, ec));
  // A status taken from the link itself is never a directory, so links need their own test to be
  // let through. A plain file at this path is refused and left in place.
  if (!fs::is_directory(status) && !fs::is_symlink(status)) {
    return std::unexpected(core::io_error(folder, std::make_error_code(std::errc::not_a_directory)));
  }
  // Removal goes entry by entry, so an error can leave the folder partly emptied; nothing is put
  // back.
  fs::remove_all(folder, ec);
  if (ec) return std::unexpected(core::io_error(folder, ec));
  return {};
}

}  // namespace

CommandResult<std::vector<core::Instance>> list_instances(const AppState& state) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  return from_core(core::scan_instances(*data_dir));
}

CommandResult<core::Instance> create_instance(const AppState& state, std::string_view name,
                                              std::string_view version, const core::Loader& loader) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // The name is checked first, as the store checks it.
  if (auto valid = core::validate_instance_name(name); !valid) return core_failure(std::move(valid).error());
  // Both checks only refuse, and they do so before the store is called, so a bad name or version
  // leaves the disk untouched. The store then receives the name and version as given, not in
  // trimmed form.
  if (auto valid = check_version_name(version); !valid) return core_failure(std::move(valid).error());
  return from_core(core::create_instance_on_disk(*data_dir, name, version, loader));
}

CommandResult<core::Instance> rename_instance(const AppState& state, std::string_view instance_id,
                                              std::string_view name) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // The instance is read before the name is checked, so an unreadable instance is reported first
  // even when the name is bad too. The file is written only after both steps succeed.
  auto instance = from_core(read_instance_in_folder(*data_dir, instance_id));
  if (!instance) return instance;
  auto trimmed = from_core(core::validate_instance_name(name));
  if (!trimmed) return std::unexpected(std::move(trimmed).error());
  // What is stored is the form validate_instance_name returned, not the text the page sent.
  instance->name = std::move(*trimmed);
  return from_core(written(*data_dir, std::move(*instance)));
}

CommandResult<core::Instance> set_instance_memory(const AppState& state, std::string_view instance_id,
                                                  std::optional<std::uint32_t> memory_mb) {
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // The range is tested before the instance is read, so a bad number is reported even for an id
  // that does not exist.
  if (!memory_in_range(memory_mb)) return std::unexpected(launcher_error("memory is out of range"));
  auto instance = from_core(read_instance_in_folder(*data_dir, instance_id));
  if (!instance) return instance;
  // An empty optional overwrites an earlier number, which is how an instance loses its own limit.
  instance->memory_mb = memory_mb;
  return from_core(written(*data_dir, std::move(*instance)));
}

CommandResult<void> delete_instance(const AppState& state, std::string_view instance_id) {
  // A plain look at the flag: the guard is not taken, so a later game start is not held up.
  if (state.game_running.load()) return std::unexpected(launcher_error("wait until the game is closed"));
  auto data_dir = command_data_dir(state);
  if (!data_dir) return std::unexpected(std::move(data_dir).error());
  // The path comes from instance_dir, and its refusal ends the command before anything is looked
  // at or removed on disk.
  auto folder = from_core(core::instance_dir(*data_dir, instance_id));
  if (!folder) return std::unexpected(std::move(folder).error());
  return from_core(remove_instance_folder(*folder));
}

// Each lambda holds its own shared pointer to the state, so the state lives at least as long as
// the commands, which run on the pool. Text arguments arrive as strings that outlast the call, so
// the functions can take them as views.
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
                return set_instance_memory(*state, instance_id, memory_mb);
              },
              arg<std::string>("instanceId"), optional_arg<std::uint32_t>("memoryMb")),
      command("delete_instance", Runs::on_pool,
              [state](const CommandEnv&, const std::string& instance_id) { return delete_instance(*state, instance_id); },
              arg<std::string>("instanceId")),
  };
}

}  // namespace qm::desktop
