/*
 * Turns UTF-8 text into a filesystem path, replacing invalid bytes, and turns paths back into
 * UTF-8.
 */
#include "platform/utf8_path.hpp"

#include "platform/windows/wide.hpp"

namespace qm::platform {

std::filesystem::path utf8_path(std::string_view text) { return std::filesystem::path(widen_lossy(text)); }

std::string path_utf8(const std::filesystem::path& path) { return narrow(path.native()); }

}  // namespace qm::platform
