#pragma once
// The native libraries (.dll, .so, .dylib) a version needs on a platform, and their unpacking into
// the version's natives folder, which the game reads through java.library.path.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/download/download.hpp"
#include "core/error.hpp"
#include "core/game/library.hpp"
#include "platform/system.hpp"

namespace qm::core {

enum class NativeLayout {
  // A classifier jar named by a library's `natives`: every entry keeps its path.
  as_archived,
  // A natives library of newer documents ("...:natives-windows"): only its native library files,
  // each directly in the folder, since the jar keeps them below os/arch/package folders.
  library_files,
};

struct NativeArchive {
  std::filesystem::path jar;
  std::vector<std::string> exclude;  // entry-name prefixes left out
  NativeLayout layout = NativeLayout::as_archived;
  // How a classifier jar is fetched; none for a natives library, whose jar is an ordinary library
  // download, and for a classifier without a download address.
  std::optional<DownloadItem> download;

  bool operator==(const NativeArchive&) const = default;
};

// "natives-windows", "natives-linux-arm64", "natives-macos": the classifier newer documents give
// the natives library of the platform's os and processor.
std::string native_library_classifier(const platform::Platform& platform);

// The jars to unpack, in library order, each once: libraries the rules allow whose `natives`
// name a classifier for the platform's os ("${arch}" as "32" on x86, else "64"), and libraries
// whose own classifier is the platform's native library classifier. A classifier the library
// does not list among its downloads, or a path that would leave the libraries folder, is left out
// with a warning.
std::vector<NativeArchive> native_archives(std::span<const Library> libraries,
                                           const std::filesystem::path& data_dir,
                                           const platform::Platform& platform);

// Unpacks every archive into `folder`, created first, replacing files of earlier runs. Directory
// entries, excluded names and entries that are not plain files are left out. An entry whose path
// is absolute, climbs with "..", or holds a name the folder cannot hold (a drive, ":", NUL) stops
// the run as BadArchive naming the jar, with nothing written for it or after it; "\" counts as a
// separator, so it cannot hide a "..". A jar that cannot be opened is Io, one that cannot be read
// BadArchive.
std::expected<void, CoreError> extract_natives(std::span<const NativeArchive> archives,
                                               const std::filesystem::path& folder);

}  // namespace qm::core
