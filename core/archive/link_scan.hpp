#pragma once
// Symbolic links of an unpacked folder resolved on disk, each link on the way followed: links
// that each stay inside alone can still leave the folder together (one link's target passing
// through another), which no check of single archive entries can see.
#include <expected>
#include <filesystem>

#include "core/error.hpp"

namespace qm::core {

// Every link below `folder` must resolve, step by step and never above `folder`, within the
// hops a system follows; an absolute target counts as leaving. The first link that does not is
// BadArchive naming `archive` and the link (relative to `folder`) with its target; a folder that
// cannot be walked is Io.
std::expected<void, CoreError> check_links_stay_inside(const std::filesystem::path& folder,
                                                       const std::filesystem::path& archive);

}  // namespace qm::core
