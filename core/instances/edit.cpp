/*
 * Runs a change to a stored instance as lock, read, modify and write; update_instance is the
 * shared path, and the name and memory changes supply only the modifying step. Deletion takes the
 * same lock but works on the folder instead of the JSON. Failures return early as values, and the
 * lock's destructor releases it on each of those paths.
 */
#include "core/instances/edit.hpp"

#include <system_error>

#include "core/instances/instance_lock.hpp"
#include "core/instances/instance_name.hpp"
#include "core/instances/store.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "platform/file.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

// A folder that is a link loses only the link, and no link inside is followed.
std::expected<void, CoreError> remove_instance_folder(const fs::path& folder) {
  const auto kind = platform::entry_kind(folder);
  if (!kind) return std::unexpected(io_error(folder, kind.error()));
  // Absence is an error, not a silent success, so deleting the same instance twice fails the
  // second time.
  if (*kind == platform::EntryKind::none) {
    return std::unexpected(io_error(folder, std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  if (*kind == platform::EntryKind::file) {
    return std::unexpected(io_error(folder, std::make_error_code(std::errc::not_a_directory)));
  }
  if (const auto error = platform::remove_tree(folder)) return std::unexpected(io_error(folder, error));
  return {};
}

}  // namespace

std::optional<InstanceMemory> InstanceMemory::from_mb(std::optional<std::uint32_t> mb) {
  // Both bounds are inclusive, and an empty value passes as the choice of no own limit.
  if (mb && (*mb < min_memory_mb || *mb > max_memory_mb)) return std::nullopt;
  return InstanceMemory(mb);
}

std::expected<Instance, CoreError> update_instance(const fs::path& data_dir, std::string_view instance_id,
                                                   const InstanceChange& change) {
  if (auto valid = check_instance_id(instance_id); !valid) return std::unexpected(std::move(valid).error());
  // Held until return so that it spans the read and the write; taken after the read, it would let
  // another thread's change be overwritten.
  const InstanceLock lock(data_dir, instance_id);
  auto instance = read_instance(data_dir, instance_id);
  if (!instance) return instance;
  // Runs under the lock, whose mutex is not recursive, so a change must not call update_instance
  // or delete_instance for the same instance.
  if (auto changed = change(*instance); !changed) return std::unexpected(std::move(changed).error());
  if (auto written = write_instance(data_dir, *instance); !written) return std::unexpected(std::move(written).error());
  return instance;
}

std::expected<Instance, CoreError> rename_instance(const fs::path& data_dir, std::string_view instance_id,
                                                   std::string_view name) {
  // Capturing the view is enough because update_instance runs the lambda before it returns.
  return update_instance(data_dir, instance_id, [name](Instance& instance) -> std::expected<void, CoreError> {
    // Checked inside the change, so an instance that cannot be read is reported before a bad name.
    auto trimmed = validate_instance_name(name);
    if (!trimmed) return std::unexpected(std::move(trimmed).error());
    instance.name = *std::move(trimmed);
    return {};
  });
}

std::expected<Instance, CoreError> set_instance_memory(const fs::path& data_dir, std::string_view instance_id,
                                                       InstanceMemory memory) {
  return update_instance(data_dir, instance_id, [memory](Instance& instance) -> std::expected<void, CoreError> {
    instance.memory_mb = memory.mb();
    return {};
  });
}

std::expected<void, CoreError> delete_instance(const fs::path& data_dir, std::string_view instance_id) {
  auto folder = instance_dir(data_dir, instance_id);
  if (!folder) return std::unexpected(std::move(folder).error());
  const InstanceLock lock(data_dir, instance_id);
  return remove_instance_folder(*folder);
}

}  // namespace qm::core
