#pragma once
// Expected path texts written once for every system.
#include <string>
#include <string_view>

#include "core/fs.hpp"
#include "platform/utf8_path.hpp"

namespace qm::test {

// "/data/x" as the platform writes that path: "\data\x" on Windows.
inline std::string native_text(std::string_view slashed) { return core::path_text(platform::utf8_path(slashed)); }

}  // namespace qm::test
