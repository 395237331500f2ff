/*
 * Runs an install as a fixed chain that stops at the first error: document, profile loader, file
 * downloads, native unpacking, Java runtime, installer loader. Each step uses what earlier ones
 * produced, so the order matters. The profile is merged before the file list is built because that
 * list is read from the merged document, and the installer comes last because it is handed the
 * Java path. InstallRun carries the shared references, download options and reporter through the
 * helpers.
 */
#include "core/install/install.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/assets/assets.hpp"
#include "core/install/reporter.hpp"
#include "core/install/document.hpp"
#include "core/install/files.hpp"
#include "core/install/loader.hpp"
#include "core/launch/natives.hpp"
#include "core/java/runtime.hpp"
#include "core/paths.hpp"

namespace qm::core {

namespace {

// Versions that predate the document's javaVersion run on Java 8.
constexpr std::uint32_t default_java_major = 8;

// What every step of one install shares.
struct InstallRun {
  // The references borrow the arguments of install_version, so a run must not outlive that call.
  const net::HttpClient& client;
  const std::filesystem::path& data_dir;
  const platform::Platform& platform;
  const Services& services;
  DownloadOptions options;
  InstallReporter reporter;
};

// Goes out on the reporter's channel, the same one java_runtime passes on.
void send_stage(InstallRun& run, InstallProgress progress) {
  send_game_event(run.reporter.channel, game_event::Install{std::move(progress)});
}

void append(std::vector<DownloadItem>& to, std::vector<DownloadItem> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Libraries first, then the native jars, the game jar, the logging configuration and the asset
// objects: one list, so the whole version downloads with one engine run and one "files" progress.
std::expected<std::vector<DownloadItem>, CoreError> version_files(InstallRun& run, const VersionDetails& version,
                                                                  std::span<const NativeArchive> natives) {
  // The three steps that can fail come before the list is assembled, so an unusable version
  // returns without queuing a single download.
  auto index = fetch_asset_index(run.client, run.data_dir, version.asset_index);
  if (!index) return std::unexpected(std::move(index).error());
  auto game_jar = game_jar_item(version, run.data_dir);
  if (!game_jar) return std::unexpected(std::move(game_jar).error());
  auto log_config = log_config_item(version, run.data_dir);
  if (!log_config) return std::unexpected(std::move(log_config).error());

  // Shared by the library and native lists, so a native jar whose path a library has already
  // claimed is not queued twice.
  SeenTargets seen;
  auto items = library_items(version.libraries, run.data_dir, run.platform, seen);
  append(items, native_jar_items(natives, seen));
  items.push_back(std::move(*game_jar));
  // Two layers: the outer result was checked above, and the inner optional is empty when the
  // document has no client logging configuration.
  if (*log_config) items.push_back(std::move(**log_config));
  append(items, asset_object_items(*index, run.data_dir, run.services.game));
  return items;
}

std::expected<void, CoreError> download_files(InstallRun& run, std::vector<DownloadItem> items) {
  // The options are passed without a move because check_merged_libraries needs them again later.
  return download_all(std::move(items), run.options,
                      [&](const DownloadProgress& progress) { run.reporter.on_file_done(progress); });
}

std::expected<void, CoreError> unpack_natives(InstallRun& run, const VersionDetails& version,
                                              std::span<const NativeArchive> natives) {
  // Resolved before the stage is sent, so an id that gives no folder fails without announcing
  // "natives".
  auto folder = natives_dir(run.data_dir, version.id);
  if (!folder) return std::unexpected(std::move(folder).error());
  send_stage(run, stage::Natives{});
  return extract_natives(natives, *folder);
}

std::expected<std::filesystem::path, CoreError> java_runtime(InstallRun& run, const VersionDetails& version) {
  // A document with majorVersion 17 asks for 17, one without a javaVersion block for 8.
  const auto major = version.java_version ? version.java_version->major_version : default_java_major;
  return ensure_java_runtime(run.client, run.data_dir, run.platform, major, run.services.java,
                             run.reporter.channel);
}

// After an installer has run, the merged list is checked once more so that whatever it names is
// present. Everything is found current by then, and its events would come after "processors",
// so this check reports nothing.
std::expected<void, CoreError> check_merged_libraries(InstallRun& run, const VersionDetails& merged) {
  // A fresh set: the one used in version_files already holds the earlier targets and would filter
  // those libraries out of this check.
  SeenTargets seen;
  return download_all(library_items(merged.libraries, run.data_dir, run.platform, seen), run.options, {});
}

std::expected<VersionDetails, CoreError> install_installer_loader(InstallRun& run, VersionDetails version,
                                                                  const Loader& loader,
                                                                  const std::filesystem::path& java) {
  // Tested here as well as in merge_installer_loader, so that other loaders also skip the second
  // library check.
  if (!installer_loader(loader)) return version;
  ForgeInstall install{.data_dir = run.data_dir, .java = java, .platform = run.platform,
                       .parallel = run.options.parallel};
  auto merged = merge_installer_loader(run.client, run.services.loaders, std::move(install), std::move(version),
                                       loader, run.reporter);
  if (!merged) return merged;
  if (auto checked = check_merged_libraries(run, *merged); !checked) return std::unexpected(std::move(checked).error());
  return merged;
}

}  // namespace

std::expected<InstalledVersion, CoreError> install_version(const net::HttpClient& client,
                                                           const std::filesystem::path& data_dir,
                                                           std::string_view version_id, const Loader& loader,
                                                           std::size_t parallel, const platform::Platform& platform,
                                                           EventChannel& channel, const Services& services) {
  DownloadOptions options = new_download_options(client);
  options.parallel = std::max<std::size_t>(parallel, 1);
  // The options are moved in here, so later code has to go through run.options.
  InstallRun run{client, data_dir, platform, services, std::move(options), InstallReporter{channel}};

  // Sent before the first request, so a listener hears of the install while the manifest is still
  // being fetched.
  send_stage(run, stage::Metadata{});
  auto game = game_version_document(client, data_dir, version_id, services.game);
  if (!game) return std::unexpected(std::move(game).error());
  // Has to precede native_archives and version_files, which read the merged library list. For
  // Forge and NeoForge the game's document passes through unchanged.
  auto version = merge_profile_loader(client, services.loaders, data_dir, std::move(*game), loader);
  if (!version) return std::unexpected(std::move(version).error());

  // Computed once for both the download list and the unpacking, so the two agree on the archives.
  // It has to live until unpack_natives, since the helpers only take spans of it.
  const auto natives = native_archives(version->libraries, data_dir, platform);
  auto files = version_files(run, *version, natives);
  if (!files) return std::unexpected(std::move(files).error());
  if (auto downloaded = download_files(run, std::move(*files)); !downloaded) {
    return std::unexpected(std::move(downloaded).error());
  }
  // Extraction reads the archives from disk, so it has to follow the downloads.
  if (auto unpacked = unpack_natives(run, *version, natives); !unpacked) {
    return std::unexpected(std::move(unpacked).error());
  }
  // Needed whatever the loader, because the path is part of the result.
  auto java = java_runtime(run, *version);
  if (!java) return std::unexpected(std::move(java).error());

  // The document is moved away here and must not be read below. The Java path is only lent, since
  // the result still needs it.
  auto installed = install_installer_loader(run, std::move(*version), loader, *java);
  if (!installed) return std::unexpected(std::move(installed).error());
  // Reached only when every step has succeeded; a failing step returns before this event.
  send_stage(run, stage::Done{});
  return InstalledVersion{std::move(*installed), std::move(*java)};
}

}  // namespace qm::core
