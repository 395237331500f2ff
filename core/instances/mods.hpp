#pragma once
// The mods of one instance: every ".jar" in its mods folder, switched off by renaming it to
// "<name>.jar.disabled" and on again by the reverse rename. Both endings match in lower case only.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json/json.hpp"

namespace qm::core {

// The ending that switches a mod off; the modpack install keeps a player's choice by the same name.
inline constexpr std::string_view disabled_ending = ".disabled";

struct ModFile {
  std::string file_name;  // the ".jar" name, without any ".disabled"
  bool enabled = true;
  std::uint64_t size = 0;  // 0 when it cannot be read

  bool operator==(const ModFile&) const = default;
};

constexpr auto describe(json::Tag<ModFile>) {
  return json::record<ModFile>("ModFile", json::required("fileName", &ModFile::file_name),
                               json::required("enabled", &ModFile::enabled), json::required("size", &ModFile::size));
}

// Sorted by lower-cased name, keeping the folder's order among equal ones; folders are left out
// whatever their names; no mods folder: none.
std::expected<std::vector<ModFile>, CoreError> list_mods(const std::filesystem::path& data_dir,
                                                         std::string_view instance_id);

// The instance id is checked first, then the name: one that is not a plain "*.jar" file name is
// InvalidSetting "bad mod file: {}". A mod already in the asked state, or not there at all, is
// left alone without an error. A file already holding the new name is never replaced: that is Io
// with its path and "file exists", and nothing changes.
std::expected<void, CoreError> set_mod_enabled(const std::filesystem::path& data_dir, std::string_view instance_id,
                                               std::string_view file_name, bool enabled);

}  // namespace qm::core
