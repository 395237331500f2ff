/*
 * Turns a version's metadata into download items that pair a source with a target path in the data
 * folder. The library and native functions share the caller's set of seen targets, so the order of
 * the calls decides which one claims a path. The game jar and the logging configuration do not
 * consult that set.
 */
#include "core/install/files.hpp"

#include "core/game/rules.hpp"
#include "core/text/sha1.hpp"
#include "core/paths.hpp"

namespace qm::core {

std::vector<DownloadItem> library_items(std::span<const Library> libraries, const std::filesystem::path& data_dir,
                                        const platform::Platform& platform, SeenTargets& seen) {
  std::vector<DownloadItem> items;
  for (const Library& library : libraries) {
    // Tested before the item is built, so a refused library never claims a target that a later,
    // allowed library may need.
    if (!rules_allow(library.rules, platform)) continue;
    if (auto item = library_download_item(library, data_dir, seen)) items.push_back(std::move(*item));
  }
  return items;
}

std::expected<DownloadItem, CoreError> game_jar_item(const VersionDetails& version,
                                                     const std::filesystem::path& data_dir) {
  auto jar = version_jar_path(data_dir, version.id);
  if (!jar) return std::unexpected(std::move(jar).error());
  const Artifact& client = version.downloads.client;
  // Lowering gives the digest one spelling, whatever case the document used.
  return DownloadItem{client.url, std::move(*jar), ascii_lower(client.sha1), client.size};
}

std::expected<std::optional<DownloadItem>, CoreError> log_config_item(const VersionDetails& version,
                                                                      const std::filesystem::path& data_dir) {
  // Both levels are optional: a logging block may be present and still hold no client
  // configuration.
  if (!version.logging || !version.logging->client) return std::nullopt;
  const LogConfigFile& file = version.logging->client->file;
  auto path = log_config_path(data_dir, file.id);
  if (!path) return std::unexpected(std::move(path).error());
  return DownloadItem{file.url, std::move(*path), ascii_lower(file.sha1), file.size};
}

std::vector<DownloadItem> native_jar_items(std::span<const NativeArchive> archives, SeenTargets& seen) {
  std::vector<DownloadItem> items;
  for (const NativeArchive& archive : archives) {
    // The download is tested first, so an archive without one adds nothing to the set. Three
    // archives naming the same path give one item, because insert reports true only for the first.
    if (archive.download && seen.insert(archive.download->path).second) items.push_back(*archive.download);
  }
  return items;
}

}  // namespace qm::core
