#pragma once
// The instance store: one folder per instance below <data>/instances, named by the instance's id
// and holding "instance.json" and the game folder "minecraft". Every id is checked before a path
// is built from it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/instances/instance.hpp"
#include "core/paths.hpp"
#include "core/instances/instance_name.hpp"
#include "core/instances/loader.hpp"

namespace qm::core {

// Io with the path when the file is missing or unreadable, Json when it does not parse. The id is
// the folder's, whatever the file claims.
std::expected<Instance, CoreError> read_instance(const std::filesystem::path& data_dir, std::string_view id);

// Replaces "instance.json" through a temporary file of its own, so a failed write leaves the old file.
// A change to an existing instance goes through update_instance (edit.hpp), which holds its lock.
std::expected<void, CoreError> write_instance(const std::filesystem::path& data_dir, const Instance& instance);

// Every instance whose file reads and parses, its id its folder's: those played first, most recent
// first, then the rest, each group by lower-cased name. A folder whose name is no instance id (the
// shared "vanilla" folder) or without a readable file is left out quietly, one that does not parse
// with a warning. No instances folder: none.
std::expected<std::vector<Instance>, CoreError> scan_instances(const std::filesystem::path& data_dir);

// Checks the name, then the trimmed version (UnknownVersion) and the loader's version
// (bad_loader_version), each of which must be is_plain_version, takes the first free instance id
// of instance_id_from_name, "-2", "-3", ..., and writes the new instance, bound to `modpack` when one
// is given, with its mods folder.
std::expected<Instance, CoreError> create_instance_on_disk(const std::filesystem::path& data_dir,
                                                           std::string_view name, std::string_view version,
                                                           Loader loader,
                                                           std::optional<ModpackRef> modpack = std::nullopt);

}  // namespace qm::core
