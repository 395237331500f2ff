#pragma once
// A Java runtime archive turned into its runtime folder: everything is unpacked into a work folder
// beside the destination first, and the destination is replaced only once the whole archive is out.
#include <expected>
#include <filesystem>

#include "core/error.hpp"
#include "platform/system.hpp"

namespace qm::core {

enum class ArchiveKind { zip, tar_gz };

// The destination with the extension "unpack" (java/17 -> java/17.unpack).
std::filesystem::path unpack_work_dir(const std::filesystem::path& destination);

// Blocking. A single top folder in the archive becomes the destination itself; otherwise the
// archive's top level does. A failed ZIP is BadArchive, a failed tar.gz is Io with the archive;
// a symbolic link that resolves outside the runtime folder (alone or through other links) is
// BadArchive naming the link for both kinds. A runtime for a platform whose runtimes hold no
// links refuses every link entry as it refuses an entry that leaves the folder. On failure the
// destination is as it was and the work folder is gone.
std::expected<void, CoreError> unpack_runtime_archive(const std::filesystem::path& archive,
                                                      const std::filesystem::path& destination,
                                                      ArchiveKind kind, const platform::Platform& platform);

}  // namespace qm::core
