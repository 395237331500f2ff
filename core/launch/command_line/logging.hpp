#pragma once
// The JVM argument that hands the game its logging configuration; without it the game logs only
// errors.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/game/version.hpp"

namespace qm::core {

// The client block's argument with "${path}" as the file below assets/log_configs; nothing for a
// document without a client configuration. An id that is not one plain name fails as
// log_config_path does; an argument with any other placeholder is left out and logged.
std::expected<std::vector<std::string>, CoreError> logging_arguments(const VersionDetails& version,
                                                                     const std::filesystem::path& data_dir);

}  // namespace qm::core
