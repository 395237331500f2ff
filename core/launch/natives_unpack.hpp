#pragma once
// One natives jar written into the natives folder through libarchive.
#include <expected>
#include <filesystem>

#include "core/error.hpp"
#include "core/launch/natives.hpp"

namespace qm::core {

// Blocking. See extract_natives for which entries are written and which fail the jar.
std::expected<void, CoreError> unpack_native_archive(const NativeArchive& archive,
                                                     const std::filesystem::path& folder);

}  // namespace qm::core
