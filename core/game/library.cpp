/*
 * Turns a library record into at most one download, taking the artifact from its downloads block
 * or else from the loader-style fields.
 */
#include "core/game/library.hpp"

#include "core/text/sha1.hpp"
#include "core/paths.hpp"

namespace qm::core {

namespace {

std::optional<Artifact> loader_style_artifact(const Library& library) {
  auto loader = loader_library_artifact({library.name, library.url, library.sha1, library.size});
  if (!loader) return std::nullopt;
  return Artifact{std::move(loader->path), std::move(loader->sha1), loader->size, std::move(loader->url)};
}

// An explicit path wins; otherwise the coordinate gives it, so "com.example:lib:1.0" becomes
// com/example/lib/1.0/lib-1.0.jar in the Maven layout.
std::optional<std::string> relative_path_of(const Artifact& artifact, const Library& library) {
  if (artifact.path) return artifact.path;
  return maven_path(library.name);
}

}  // namespace

std::optional<DownloadItem> library_download_item(const Library& library, const std::filesystem::path& data_dir,
                                                  SeenTargets& seen) {
  auto artifact = library.downloads.artifact ? library.downloads.artifact : loader_style_artifact(library);
  // Returning before the insert below keeps a library without a download from claiming its target.
  if (!artifact || artifact->url.empty()) return std::nullopt;
  const auto relative = relative_path_of(*artifact, library);
  if (!relative) return std::nullopt;
  // Refuses absolute paths, drive or UNC prefixes, "." and ".." parts and backslashes.
  auto target = library_file_path(data_dir, *relative);
  // A refused path is never inserted; for a repeated target, insert reports false and the later
  // library is dropped.
  if (!target || !seen.insert(*target).second) return std::nullopt;
  return DownloadItem{std::move(artifact->url), std::move(*target), ascii_lower(artifact->sha1),
                      artifact->size};
}

}  // namespace qm::core
