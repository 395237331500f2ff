#pragma once
// Every entry of a ZIP or tar.gz file written below one folder through libarchive, with the
// file modes the archive gives (the umask applied) and no entry placed outside the folder.
#include <expected>
#include <filesystem>

#include "core/error.hpp"
#include "core/java/archive.hpp"

namespace qm::core {

// What becomes of the archive's symbolic and hard links: each checked by the entry guard, or every
// one refused.
enum class LinkEntries { checked, refused };

// Opening the file fails as Io; reading or writing an entry, or a refused entry, fails as
// BadArchive for ZIP and as Io for tar.gz, both naming the archive.
std::expected<void, CoreError> extract_archive(const std::filesystem::path& archive,
                                               const std::filesystem::path& folder,
                                               ArchiveKind kind, LinkEntries links);

}  // namespace qm::core
