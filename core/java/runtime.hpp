#pragma once
// Java runtimes installed by the launcher, one per major version in java/MAJOR of the data folder:
// finding an installed one, and installing the latest Adoptium JRE when there is none.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "core/error.hpp"
#include "core/events.hpp"
#include "core/java/adoptium.hpp"
#include "core/net/http.hpp"
#include "platform/system.hpp"

namespace qm::core {

// java/MAJOR below the data folder.
std::filesystem::path java_runtime_dir(const std::filesystem::path& data_dir, std::uint32_t major);
// java/MAJOR.download: the archive while it is downloaded and unpacked.
std::filesystem::path java_download_path(const std::filesystem::path& data_dir,
                                         std::uint32_t major);

// The first of bin/EXE and Contents/Home/bin/EXE (the macOS bundle layout) that is a regular file,
// links followed; EXE is the platform's Java executable name.
std::optional<std::filesystem::path> find_java_executable(const std::filesystem::path& runtime_dir,
                                                          const platform::Platform& platform);
std::optional<std::filesystem::path> find_installed_java(const std::filesystem::path& data_dir,
                                                         std::uint32_t major,
                                                         const platform::Platform& platform);

// Blocking. The installed runtime's executable when there is one (no request, no event); otherwise
// queries Adoptium, streams the archive with "java" progress events on the channel, checks its
// SHA-256, unpacks it into java/MAJOR and gives the executable found there.
std::expected<std::filesystem::path, CoreError> ensure_java_runtime(
    const net::HttpClient& client, const std::filesystem::path& data_dir,
    const platform::Platform& platform, std::uint32_t major, const JavaServices& services,
    EventChannel& channel);

}  // namespace qm::core
