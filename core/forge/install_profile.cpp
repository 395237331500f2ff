/*
 * Opens an installer jar and turns it into an InstallerContents, unpacking the data files its
 * processors need on the way. The profile is read first, because it names both the version
 * document and the data files; those entries are then collected into one set and read from the jar
 * together. Every data path is checked by installer_data_path before the first file is written, so
 * a refused path leaves the work folder untouched. A failure at any step is handed back as a
 * CoreError and ends the read at once.
 */
#include "core/forge/install_profile.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/game/documents/kept_document.hpp"
#include "core/fs.hpp"
#include "core/archive/jar_entries.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view profile_entry = "install_profile.json";
constexpr std::string_view default_version_json = "/version.json";

struct DataFile {
  std::string relative;  // the jar entry and the path below the work folder
  fs::path target;
};

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Empty names are kept: "a//b" gives "a", "" and "b", and a trailing separator gives an empty last
// name. The result holds at least one name, which installer_data_path relies on for front(). The
// names point into path.
std::vector<std::string_view> split_names(std::string_view path) {
  std::vector<std::string_view> names;
  for (;;) {
    const auto at = std::ranges::find_if(path, is_separator);
    names.push_back(path.substr(0, static_cast<std::size_t>(at - path.begin())));
    if (at == path.end()) return names;
    path.remove_prefix(static_cast<std::size_t>(at - path.begin()) + 1);
  }
}

std::expected<json::Value, CoreError> parse_profile_value(std::string_view bytes) {
  auto value = json::read_value(bytes, json::KeyOrder::sorted);
  if (!value) return std::unexpected(json_error(value.error()));
  // Looked for before the value is read as an InstallProfile, so the old format gets its own
  // message and not an error about fields.
  if (const auto* object = value->get<json::Object>(); object && object->find("versionInfo")) {
    return std::unexpected(err::UnsupportedLoader{
        "this Forge version uses the old installer format (Minecraft 1.12 and older)"});
  }
  return std::move(*value);
}

std::string version_json_entry(const InstallProfile& profile) {
  std::string name = profile.json.value_or(std::string(default_version_json));
  // The entry is looked up without a leading "/": "/version.json" becomes "version.json".
  name.erase(0, name.find_first_not_of('/'));
  return name;
}

std::expected<std::vector<DataFile>, CoreError> data_files(const InstallProfile& profile,
                                                           const fs::path& work_dir) {
  std::vector<DataFile> files;
  for (const auto& [name, value] : profile.data) {
    if (!value.client.starts_with('/')) continue;
    auto relative = installer_data_path(value.client);
    if (!relative) {
      return std::unexpected(err::UnsupportedLoader{
          fmt::format("bad path in installer: {}", std::string_view(value.client).substr(1))});
    }
    // Built before relative is moved away in the next line.
    fs::path target = work_dir / platform::utf8_path(*relative);
    files.push_back({std::move(*relative), std::move(target)});
  }
  return files;
}

std::expected<void, CoreError> extract_data_file(const DataFile& file, const JarEntries& entries,
                                                 const fs::path& jar) {
  if (auto made = create_folders(file.target.parent_path()); !made) return made;
  auto bytes = find_jar_entry(entries, file.relative, jar);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  return write_file_in_place(file.target, *bytes);
}

}  // namespace

std::optional<std::string> installer_data_path(std::string_view value) {
  if (!value.starts_with('/')) return std::nullopt;
  const std::string_view relative = value.substr(1);
  if (relative.empty() || is_separator(relative.front())) return std::nullopt;
  const auto names = split_names(relative);
  if (names.front() == ".") return std::nullopt;
  bool named = false;
  for (const auto name : names) {
    // The length 2 is needed for the NUL to be part of the set; a plain literal would end before
    // it.
    if (name == ".." || name.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) {
      return std::nullopt;
    }
    named = named || (!name.empty() && name != ".");
  }
  if (!named) return std::nullopt;
  return std::string(relative);
}

std::expected<InstallerContents, CoreError> read_install_profile(const fs::path& jar, const fs::path& work_dir) {
  auto profile_bytes = read_jar_entry(jar, profile_entry);
  if (!profile_bytes) return std::unexpected(std::move(profile_bytes).error());
  auto value = parse_profile_value(*profile_bytes);
  if (!value) return std::unexpected(std::move(value).error());
  auto profile = json::read_from<InstallProfile>(*value);
  if (!profile) return std::unexpected(json_error(profile.error()));

  const std::string version_entry = version_json_entry(*profile);
  auto files = data_files(*profile, work_dir);
  if (!files) return std::unexpected(std::move(files).error());

  // A set, since two variables may name the same entry, or one may name the version document.
  std::set<std::string, std::less<>> wanted{version_entry};
  for (const auto& file : *files) wanted.insert(file.relative);
  auto entries = read_jar_entries(jar, wanted);
  if (!entries) return std::unexpected(std::move(entries).error());
  // Found before any data file is written, so a jar without it leaves nothing behind in the work
  // folder.
  auto version_json = find_jar_entry(*entries, version_entry, jar);
  if (!version_json) return std::unexpected(std::move(version_json).error());
  for (const auto& file : *files) {
    if (auto written = extract_data_file(file, *entries, jar); !written) {
      return std::unexpected(std::move(written).error());
    }
  }
  return InstallerContents{std::move(*profile), std::string(*version_json)};
}

}  // namespace qm::core
