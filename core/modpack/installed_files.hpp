#pragma once
// "modpack-files.json": what the last completed modpack install put in an instance's game folder,
// so that the next install can remove what the new version no longer lists.
#include <expected>
#include <filesystem>
#include <map>
#include <string>

#include "core/error.hpp"
#include "core/json/json.hpp"

namespace qm::core {

inline constexpr std::string_view installed_files_name = "modpack-files.json";

struct InstalledFiles {
  // The manifest's path text, unchanged, to its lower-case sha256; keys in byte order.
  std::map<std::string, std::string> files;
  bool operator==(const InstalledFiles&) const = default;
};
constexpr auto describe(json::Tag<InstalledFiles>) {
  return json::record<InstalledFiles>("InstalledFiles", json::required("files", &InstalledFiles::files));
}

// <data>/instances/<id>/modpack-files.json, beside "instance.json".
std::expected<std::filesystem::path, CoreError> installed_files_path(const std::filesystem::path& data_dir,
                                                                     std::string_view instance_id);

// A missing file is an empty record; another read failure is Io with the path, bad content Json.
std::expected<InstalledFiles, CoreError> read_installed_files(const std::filesystem::path& path);

// Two-space indent, ": " after keys, "{}" for an empty map, no line break after the last brace.
std::string serialize_installed_files(const InstalledFiles& record);

}  // namespace qm::core
