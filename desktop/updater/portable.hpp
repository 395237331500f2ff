#pragma once
// The signed portable executable that a release names in its manifest's "files" list.
#include <optional>

#include "desktop/updater/updater.hpp"

namespace qm::desktop {

// The first "files" entry of kind "portable" for platform "windows" decides: its "url" must be an
// absolute https address and its "signature", trimmed, must not be empty; a "size" must be a whole
// number or null. The answer is the update with that address, signature and size, or none.
std::optional<AvailableUpdate> portable_update(const AvailableUpdate& update);

}  // namespace qm::desktop
