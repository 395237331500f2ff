/*
 * Turns a version's library list into the jars that hold native code for one platform, then has
 * them unpacked into one folder. native_archives sends each allowed library down one of two paths:
 * a library with a `natives` map goes to classifier_archive, any other is matched by the
 * classifier in its own coordinate. Both give a NativeArchive or nothing, and a library that
 * yields nothing does not stop the rest. extract_natives takes such a list in order and hands the
 * archives to unpack_native_archive, stopping at the first error.
 */
#include "core/launch/natives.hpp"

#include <set>
#include <string_view>
#include <system_error>

#include "core/fs.hpp"
#include "core/game/rules.hpp"
#include "core/text/sha1.hpp"
#include "core/launch/natives_unpack.hpp"
#include "core/log/log.hpp"
#include "core/paths.hpp"

namespace qm::core {

namespace {

constexpr std::string_view log_target = "qm_core::natives";

// Replaces each occurrence: on x86 "natives-windows-${arch}" becomes "natives-windows-32", while
// x86_64 and arm64 both get 64.
std::string replace_arch(std::string classifier, const platform::Platform& platform) {
  constexpr std::string_view placeholder = "${arch}";
  const std::string bits = platform.arch == "x86" ? "32" : "64";
  for (auto at = classifier.find(placeholder); at != std::string::npos;
       at = classifier.find(placeholder, at)) {
    classifier.replace(at, placeholder.size(), bits);
    // The search resumes behind the inserted digits, so replaced text is not scanned again.
    at += bits.size();
  }
  return classifier;
}

// The fourth part of "group:artifact:version:classifier[@extension]", or empty.
std::string_view coordinate_classifier(std::string_view name) {
  name = name.substr(0, name.find('@'));
  // Three passes drop group, artifact and version: "g:a:1.0:natives-linux" leaves "natives-linux".
  // With fewer than four parts a colon is missing, and the empty result matches no platform.
  for (int part = 0; part < 3; ++part) {
    const auto colon = name.find(':');
    if (colon == std::string_view::npos) return {};
    name.remove_prefix(colon + 1);
  }
  return name.substr(0, name.find(':'));
}

std::optional<DownloadItem> download_of(const Artifact& artifact, const std::filesystem::path& jar) {
  if (artifact.url.empty()) return std::nullopt;
  return DownloadItem{artifact.url, jar, ascii_lower(artifact.sha1), artifact.size};
}

std::vector<std::string> excludes_of(const Library& library) {
  return library.extract ? library.extract->exclude : std::vector<std::string>{};
}

void warn_left_out(const Library& library, std::string_view why) {
  log::warn(log_target, "natives left out", {{"library", library.name}, {"reason", why}});
}

// The classifier jar that `natives` names for the platform's os.
std::optional<NativeArchive> classifier_archive(const Library& library, const std::filesystem::path& data_dir,
                                                const platform::Platform& platform) {
  const auto named = library.natives->find(platform.os);
  // An os missing from the map passes without a warning, since the library simply names no natives
  // for it.
  if (named == library.natives->end()) return std::nullopt;
  const auto classifier = replace_arch(named->second, platform);
  const Artifact* artifact = nullptr;
  // Without a classifiers list the artifact stays null: the jar path then comes from the
  // coordinate and no download is attached.
  if (const auto& classifiers = library.downloads.classifiers) {
    const auto found = classifiers->find(classifier);
    if (found == classifiers->end()) {
      warn_left_out(library, "its downloads do not list the classifier " + classifier);
      return std::nullopt;
    }
    artifact = &found->second;
  }
  const auto relative =
      artifact && artifact->path ? artifact->path : maven_path(library.name, std::string_view(classifier));
  auto jar = relative ? library_file_path(data_dir, *relative) : std::nullopt;
  if (!jar) {
    warn_left_out(library, "its jar has no valid path");
    return std::nullopt;
  }
  // Built while jar still holds its path; the next line moves it away.
  auto download = artifact ? download_of(*artifact, *jar) : std::nullopt;
  return NativeArchive{std::move(*jar), excludes_of(library), NativeLayout::as_archived, std::move(download)};
}

std::optional<NativeArchive> natives_library_archive(const Library& library,
                                                     const std::filesystem::path& data_dir,
                                                     const platform::Platform& platform) {
  // Ordinary libraries end here silently, since their classifier is absent or a different one.
  if (coordinate_classifier(library.name) != native_library_classifier(platform)) return std::nullopt;
  const auto& artifact = library.downloads.artifact;
  const auto relative = artifact && artifact->path ? artifact->path : maven_path(library.name);
  auto jar = relative ? library_file_path(data_dir, *relative) : std::nullopt;
  if (!jar) {
    warn_left_out(library, "its jar has no valid path");
    return std::nullopt;
  }
  return NativeArchive{std::move(*jar), excludes_of(library), NativeLayout::library_files, std::nullopt};
}

}  // namespace

std::string native_library_classifier(const platform::Platform& platform) {
  const std::string os = platform.os == "osx" ? "macos" : platform.os;
  // x86_64 is the unmarked case; other processors are appended, so osx on arm64 gives
  // "natives-macos-arm64".
  if (platform.arch == "x86_64") return "natives-" + os;
  return "natives-" + os + "-" + platform.arch;
}

std::vector<NativeArchive> native_archives(std::span<const Library> libraries,
                                           const std::filesystem::path& data_dir,
                                           const platform::Platform& platform) {
  std::vector<NativeArchive> archives;
  std::set<std::filesystem::path> seen;
  for (const Library& library : libraries) {
    if (!rules_allow(library.rules, platform)) continue;
    auto archive = library.natives ? classifier_archive(library, data_dir, platform)
                                   : natives_library_archive(library, data_dir, platform);
    // The first library to name a jar wins; a later duplicate is dropped together with its own
    // exclude list.
    if (archive && seen.insert(archive->jar).second) archives.push_back(std::move(*archive));
  }
  return archives;
}

std::expected<void, CoreError> extract_natives(std::span<const NativeArchive> archives,
                                               const std::filesystem::path& folder) {
  if (auto made = create_folders(folder); !made) return made;
  for (const NativeArchive& archive : archives) {
    // Files already written by earlier archives stay in the folder when a later one fails.
    if (auto unpacked = unpack_native_archive(archive, folder); !unpacked) return unpacked;
  }
  return {};
}

}  // namespace qm::core
