#pragma once
// The mods of one instance: every ".jar" in its mods folder, switched off by renaming it to
// "<name>.jar.disabled" and on again by the reverse rename. Both endings match in lower case only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "desktop/dispatcher/command_error.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/state/state.hpp"

namespace qm::desktop {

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

// Sorted by lower-cased name, keeping the folder's order among equal ones; no mods folder: none.
CommandResult<std::vector<ModFile>> list_mods(const AppState& state, std::string_view instance_id);

// A name that is not a plain "*.jar" file name is "bad mod file: {}". A mod already in the asked
// state, or not there at all, is left alone without an error.
CommandResult<void> set_mod_enabled(const AppState& state, std::string_view instance_id, std::string_view file_name,
                                    bool enabled);

// list_mods, set_mod_enabled.
std::vector<Command> mod_commands(const std::shared_ptr<AppState>& state);

}  // namespace qm::desktop
