/*
 * Filters the libraries by rules and natives, finds each remaining jar's path below the data
 * folder and collects the paths in list order, with the game jar at the end.
 */
#include "core/launch/command_line/classpath.hpp"

#include <set>

#include "core/game/rules.hpp"
#include "core/log/log.hpp"
#include "core/paths.hpp"

namespace qm::core {

bool has_only_natives(const Library& library) {
  // A library with both a main artifact and classifiers gives false, so its main jar stays on the
  // classpath.
  return !library.downloads.artifact && (library.natives || library.downloads.classifiers);
}

std::optional<std::string> library_jar_path(const Library& library) {
  const auto& artifact = library.downloads.artifact;
  // An artifact that states no path falls through to the Maven name as well.
  if (artifact && artifact->path) return artifact->path;
  return maven_path(library.name);
}

std::vector<std::filesystem::path> classpath_files(std::span<const Library> libraries,
                                                   const std::filesystem::path& data_dir,
                                                   const platform::Platform& platform,
                                                   const std::filesystem::path& game_jar) {
  std::vector<std::filesystem::path> files;
  std::set<std::filesystem::path> seen;
  for (const Library& library : libraries) {
    if (!rules_allow(library.rules, platform) || has_only_natives(library)) continue;
    const auto relative = library_jar_path(library);
    auto file = relative ? library_file_path(data_dir, *relative) : std::nullopt;
    if (!file) {
      log::warn("qm_core::launch", "library left off the classpath: its jar has no valid path",
                {{"library", library.name}});
      continue;
    }
    // The set keeps its own copy, so the path can be moved afterwards. A repeated path keeps its
    // first position.
    if (seen.insert(*file).second) files.push_back(std::move(*file));
  }
  files.push_back(game_jar);
  return files;
}

}  // namespace qm::core
