#include "platform/utf8_path.hpp"

namespace qm::platform {

// Linux paths are bytes; ours are UTF-8 already.
std::filesystem::path utf8_path(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string path_utf8(const std::filesystem::path& path) { return path.native(); }

}  // namespace qm::platform
