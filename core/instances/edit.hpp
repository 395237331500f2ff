#pragma once
// Changes to one existing instance: its name, its own memory limit, the instance as a whole, and
// its removal. Each runs under the instance's lock, so changes from other threads are neither lost
// nor interleaved, and a removed instance is not written back.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "core/instances/instance.hpp"

namespace qm::core {

// An instance's own memory limit within the settings' bounds; none means the settings' memoryMb.
class InstanceMemory {
 public:
  // nullopt for a number outside min_memory_mb to max_memory_mb.
  static std::optional<InstanceMemory> from_mb(std::optional<std::uint32_t> mb);
  std::optional<std::uint32_t> mb() const { return mb_; }

 private:
  explicit InstanceMemory(std::optional<std::uint32_t> mb) : mb_(mb) {}
  std::optional<std::uint32_t> mb_;
};

using InstanceChange = std::function<std::expected<void, CoreError>(Instance&)>;

// Reads the instance afresh, applies `change` and writes the result back, which it returns. A
// failed read or change writes nothing.
std::expected<Instance, CoreError> update_instance(const std::filesystem::path& data_dir, std::string_view instance_id,
                                                   const InstanceChange& change);

// Only the name changes, checked as validate_instance_name checks it: the id, and so the folder, stays.
std::expected<Instance, CoreError> rename_instance(const std::filesystem::path& data_dir, std::string_view instance_id,
                                                   std::string_view name);

std::expected<Instance, CoreError> set_instance_memory(const std::filesystem::path& data_dir,
                                                       std::string_view instance_id, InstanceMemory memory);

// Removes the instance's folder with everything in it; links inside are removed, never followed,
// and a folder that is itself a link loses only the link. A missing folder, or a file in its
// place, is Io with the folder's path.
std::expected<void, CoreError> delete_instance(const std::filesystem::path& data_dir, std::string_view instance_id);

}  // namespace qm::core
