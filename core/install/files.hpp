#pragma once
// What the files stage downloads for a version: its libraries, the native jars of older
// documents, the game jar, the logging configuration and the asset objects, in that order.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/download/download.hpp"
#include "core/error.hpp"
#include "core/game/library.hpp"
#include "core/game/version.hpp"
#include "core/launch/natives.hpp"
#include "platform/system.hpp"

namespace qm::core {

// The libraries the rules allow on the platform, each target once, the first library winning.
std::vector<DownloadItem> library_items(std::span<const Library> libraries, const std::filesystem::path& data_dir,
                                        const platform::Platform& platform, SeenTargets& seen);

// The game jar as versions/ID/ID.jar; an id that names no folder is UnknownVersion.
std::expected<DownloadItem, CoreError> game_jar_item(const VersionDetails& version,
                                                     const std::filesystem::path& data_dir);

// The client logging configuration as assets/log_configs/ID; nullopt for a document without one.
// An id that is not one plain name fails as log_config_path does.
std::expected<std::optional<DownloadItem>, CoreError> log_config_item(const VersionDetails& version,
                                                                      const std::filesystem::path& data_dir);

// The classifier jars among the archives that are fetched on their own, each target once.
std::vector<DownloadItem> native_jar_items(std::span<const NativeArchive> archives, SeenTargets& seen);

}  // namespace qm::core
