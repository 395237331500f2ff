/*
 * Finds the Java executable of a major version in the data folder and installs a runtime when
 * there is none. ensure_java_runtime looks on disk first, then asks for a package, downloads its
 * archive beside the runtime folders, unpacks it and searches the result with the same function
 * that looks for an installed one. Each step runs only if the one before it succeeded, and the
 * first error is returned.
 */
#include "core/java/runtime.hpp"

#include <fmt/format.h>

#include <exception>
#include <string>
#include <system_error>

#include "core/java/archive.hpp"
#include "core/java/archive_download.hpp"
#include "core/mirrors.hpp"
#include "core/paths.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

bool is_file_followed(const fs::path& path) {
  std::error_code ec;
  // With an error code, a missing path or a broken link gives false instead of throwing.
  return fs::is_regular_file(path, ec);
}

std::expected<AdoptiumPackage, CoreError> query_package(const net::HttpClient& client,
                                                        const platform::Platform& platform,
                                                        std::uint32_t major,
                                                        const JavaServices& services) {
  const std::string url = adoptium_query_url(services, platform, major);
  auto response = get_with_failover(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  // A reply can arrive and still carry an error status, so this is checked apart from the request
  // itself and before the body is parsed.
  auto document = net::require_success(std::move(*response), url);
  if (!document) return std::unexpected(err::Network{std::move(document).error()});
  auto package = pick_adoptium_package(document->body, platform);
  if (!package) return std::unexpected(std::move(package).error());
  // A readable reply without a fitting build is a different failure from a bad reply: the service
  // has no runtime for this version and platform.
  if (!*package)
    return std::unexpected(err::NoJavaRuntime{major, platform::platform_text(platform)});
  return std::move(**package);
}

ArchiveKind archive_kind(const std::string& name) {
  // pick_adoptium_package lets through only ".zip" and ".tar.gz" names, so whatever is not a ZIP
  // here is a tar.gz.
  return name.size() >= 4 && name.ends_with(".zip") ? ArchiveKind::zip : ArchiveKind::tar_gz;
}

// The unpacking is one blocking step; an exception escaping it is reported as a failed task and
// leaves the archive on disk.
std::expected<void, CoreError> unpack(const fs::path& archive, const fs::path& destination,
                                      ArchiveKind kind, const platform::Platform& platform) {
  std::expected<void, CoreError> unpacked;
  try {
    unpacked = unpack_runtime_archive(archive, destination, kind, platform);
  } catch (const std::exception& e) {
    return std::unexpected(err::TaskFailed{e.what()});
  }
  std::error_code ignored;
  // The archive is removed whether unpacking succeeded or returned an error. A failed removal is
  // ignored, so it cannot turn a finished install into a failure.
  fs::remove(archive, ignored);
  return unpacked;
}

}  // namespace

fs::path java_runtime_dir(const fs::path& data_dir, std::uint32_t major) {
  return java_root_dir(data_dir) / std::to_string(major);
}

fs::path java_download_path(const fs::path& data_dir, std::uint32_t major) {
  return java_root_dir(data_dir) / fmt::format("{}.download", major);
}

std::optional<fs::path> find_java_executable(const fs::path& runtime_dir,
                                             const platform::Platform& platform) {
  const auto name = platform::java_executable_name(platform);
  for (const fs::path& candidate :
       {runtime_dir / "bin" / name, runtime_dir / "Contents" / "Home" / "bin" / name}) {
    if (is_file_followed(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> find_installed_java(const fs::path& data_dir, std::uint32_t major,
                                            const platform::Platform& platform) {
  return find_java_executable(java_runtime_dir(data_dir, major), platform);
}

std::expected<fs::path, CoreError> ensure_java_runtime(
    const net::HttpClient& client, const fs::path& data_dir, const platform::Platform& platform,
    std::uint32_t major, const JavaServices& services, EventChannel& channel) {
  // Presence of the executable is the whole test: an installed runtime is neither compared with
  // the latest release nor hashed again.
  if (auto installed = find_installed_java(data_dir, major, platform)) return *installed;

  auto package = query_package(client, platform, major, services);
  if (!package) return std::unexpected(std::move(package).error());

  const fs::path root = java_root_dir(data_dir);
  std::error_code ec;
  // The archive is written straight into this folder, so it has to exist before the download. An
  // existing folder is no error.
  fs::create_directories(root, ec);
  if (ec) return std::unexpected(io_error(root, ec));

  const fs::path archive = java_download_path(data_dir, major);
  auto downloaded =
      download_runtime_archive(client, global_mirror_table(), *package, archive, channel);
  if (!downloaded) return std::unexpected(std::move(downloaded).error());

  // For major 17 the archive is java/17.download and the runtime java/17, so different versions do
  // not share paths.
  const fs::path runtime = java_runtime_dir(data_dir, major);
  if (auto unpacked = unpack(archive, runtime, archive_kind(package->name), platform); !unpacked) {
    return std::unexpected(std::move(unpacked).error());
  }
  // An archive can unpack well and still hold no executable in either known layout. Its folder
  // then stays, but a later call finds no executable in it and installs again.
  if (auto executable = find_java_executable(runtime, platform)) return *executable;
  return std::unexpected(err::NoJavaRuntime{major, "archive has no bin/java"});
}

}  // namespace qm::core
