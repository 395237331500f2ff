/*
 * Maps version ids, instance ids and library coordinates to paths under the data directory,
 * without touching the disk. Version paths all go through version_dir, which checks the id before
 * anything is joined; library paths are checked piece by piece in library_file_path. maven_path
 * turns a coordinate into a relative path of the form library_file_path accepts, and
 * loader_library_artifact adds the download address to it. The portable-name test stands apart: no
 * path builder here calls it.
 */
#include "core/paths.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/text/sha1.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

// Every piece, including empty ones, as a ':'-split of "a::b" gives "a", "", "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    // When no separator is left, substr takes the whole rest, so the last piece is stored before
    // the return. Empty text gives one empty piece, so parts[0] exists for every caller. The
    // pieces are views into the caller's text.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool holds_slash_or_nul(std::string_view text) {
  // The length is given because the set ends in a NUL, which a string_view built from the bare
  // literal would leave out.
  return text.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
}

// The rule for coordinate parts: no "." or "..", no slash, backslash or NUL (empty is allowed).
bool is_plain_coordinate_part(std::string_view part) {
  return part != "." && part != ".." && !holds_slash_or_nul(part);
}

constexpr std::string_view vanilla_folder_name = "vanilla";

// Windows opens the device whatever follows the first "." and whatever spaces precede it.
bool is_windows_device_name(std::string_view name) {
  // "NUL .txt" is cut to "NUL ", loses its space and matches "nul". A name without a dot is its
  // own stem.
  std::string_view stem = name.substr(0, name.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  const std::string lower = ascii_lower(stem);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  if (!lower.starts_with("com") && !lower.starts_with("lpt")) return false;
  // Views into lower, which must outlive it. "com1" leaves "1" and is a device; "com10" leaves
  // "10", which matches nothing below, so it is an ordinary name.
  const std::string_view number = std::string_view(lower).substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  // Superscript one, two and three, which Windows counts as the digits.
  return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";
}

// Slash, backslash and colon are not in this set; check_path_component is the test that covers
// them.
bool holds_character_windows_refuses(std::string_view name) {
  return std::ranges::any_of(name, [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos;
  });
}

PathResult in_version_dir(const fs::path& data_dir, std::string_view version_id,
                          std::string_view name) {
  auto dir = version_dir(data_dir, version_id);
  // Joined just when the id was accepted; otherwise version_dir's error passes through unchanged.
  // The name is not checked here, so callers pass a fixed name or one made from the same version
  // id.
  if (dir) *dir /= platform::utf8_path(name);
  return dir;
}

}  // namespace

bool check_path_component(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The colon is refused because on Windows it marks a drive or an alternate stream, and joining a
  // path with a drive can discard the data directory. The length of 4 keeps the NUL in the set.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool check_relative_path(std::string_view path) {
  // A leading, trailing or doubled slash yields an empty piece, which fails, so "/a", "a/" and
  // "a//b" are all refused, as are "a/../b" and the empty path.
  const auto parts = split(path, '/');
  return std::ranges::all_of(parts, check_path_component);
}

bool is_portable_name(std::string_view name) {
  // Windows drops trailing dots and spaces, so "a." and "a" would name the same file there.
  if (name.ends_with('.') || name.ends_with(' ')) return false;
  return !is_windows_device_name(name) && !holds_character_windows_refuses(name);
}

bool is_plain_version(std::string_view version) {
  // check_path_component refuses ".." just as a whole name; the search that follows also refuses
  // it inside one, as in "1..2". The length is counted in bytes.
  return version.size() <= max_version_length && check_path_component(version) &&
         version.find("..") == std::string_view::npos;
}

fs::path settings_path(const fs::path& data_dir) { return data_dir / "settings.json"; }
fs::path libraries_dir(const fs::path& data_dir) { return data_dir / "libraries"; }
fs::path assets_dir(const fs::path& data_dir) { return data_dir / "assets"; }
fs::path asset_indexes_dir(const fs::path& data_dir) { return assets_dir(data_dir) / "indexes"; }
fs::path asset_objects_dir(const fs::path& data_dir) { return assets_dir(data_dir) / "objects"; }
fs::path java_root_dir(const fs::path& data_dir) { return data_dir / "java"; }
fs::path log_configs_dir(const fs::path& data_dir) { return assets_dir(data_dir) / "log_configs"; }

PathResult log_config_path(const fs::path& data_dir, std::string_view id) {
  // Built before the check so that the error can carry the refused path; it is returned as a
  // result just when the id passes.
  auto path = log_configs_dir(data_dir) / platform::utf8_path(id);
  if (!check_path_component(id)) {
    return std::unexpected(io_error(std::move(path), std::make_error_code(std::errc::invalid_argument)));
  }
  return path;
}

PathResult version_dir(const fs::path& data_dir, std::string_view version_id) {
  if (!check_path_component(version_id)) {
    return std::unexpected(err::UnknownVersion{std::string(version_id)});
  }
  return data_dir / "versions" / platform::utf8_path(version_id);
}

PathResult version_jar_path(const fs::path& data_dir, std::string_view version_id) {
  return in_version_dir(data_dir, version_id, fmt::format("{}.jar", version_id));
}

PathResult version_json_path(const fs::path& data_dir, std::string_view version_id) {
  return in_version_dir(data_dir, version_id, fmt::format("{}.json", version_id));
}

PathResult natives_dir(const fs::path& data_dir, std::string_view version_id) {
  return in_version_dir(data_dir, version_id, "natives");
}

PathResult installed_marker_path(const fs::path& data_dir, std::string_view version_id) {
  return in_version_dir(data_dir, version_id, ".installed");
}

PathResult installer_work_dir(const fs::path& data_dir, std::string_view version_id) {
  return in_version_dir(data_dir, version_id, "installer");
}

fs::path instances_dir(const fs::path& data_dir) { return data_dir / "instances"; }
fs::path vanilla_game_dir(const fs::path& data_dir) { return instances_dir(data_dir) / vanilla_folder_name; }

bool is_instance_id(std::string_view id) {
  // The vanilla folder sits beside the instance folders, so an instance with that id would share
  // its directory.
  if (id.empty() || id.size() > max_instance_id_length || id == vanilla_folder_name) return false;
  // Without capitals, two ids cannot differ by case alone and collide on a case-insensitive file
  // system. Without dots or slashes, an id is a single folder name.
  return std::ranges::all_of(id, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::expected<void, CoreError> check_instance_id(std::string_view id) {
  if (!is_instance_id(id)) return std::unexpected(err::InvalidSetting{fmt::format("bad instance id: {}", id)});
  return {};
}

PathResult instance_dir(const fs::path& data_dir, std::string_view instance_id) {
  if (auto ok = check_instance_id(instance_id); !ok) return std::unexpected(std::move(ok).error());
  return instances_dir(data_dir) / platform::utf8_path(instance_id);
}

// Joins the id unchecked and has no way to report a bad one, so the id must already have passed
// check_instance_id. instance_mods_dir inherits this precondition.
fs::path instance_game_dir(const fs::path& data_dir, std::string_view id) {
  return instances_dir(data_dir) / platform::utf8_path(id) / "minecraft";
}

fs::path instance_mods_dir(const fs::path& data_dir, std::string_view id) { return instance_game_dir(data_dir, id) / "mods"; }

std::optional<fs::path> library_file_path(const fs::path& data_dir,
                                          std::string_view relative_path) {
  if (!check_relative_path(relative_path)) return std::nullopt;
  return libraries_dir(data_dir) / platform::utf8_path(relative_path);
}

std::optional<std::string> maven_path(std::string_view coordinate,
                                      std::optional<std::string_view> classifier) {
  std::string_view extension = "jar";
  // The extension is cut off first, or it would stay attached to the last coordinate part:
  // "g:a:1@zip" leaves "g:a:1" and "zip".
  if (const auto at = coordinate.find('@'); at != std::string_view::npos) {
    extension = coordinate.substr(at + 1);
    coordinate = coordinate.substr(0, at);
  }
  const auto parts = split(coordinate, ':');
  if (parts.size() < 3 || parts.size() > 4) return std::nullopt;
  if (parts[0].empty() || parts[1].empty() || parts[2].empty()) return std::nullopt;
  if (!std::ranges::all_of(parts, is_plain_coordinate_part)) return std::nullopt;
  if (holds_slash_or_nul(extension) || (classifier && holds_slash_or_nul(*classifier))) {
    return std::nullopt;
  }

  // A classifier passed by the caller wins over the coordinate's fourth part.
  if (!classifier && parts.size() == 4) classifier = parts[3];
  const std::string suffix = classifier ? fmt::format("-{}", *classifier) : std::string();
  std::string group_path(parts[0]);
  // Dots become folders in the group alone, so the version keeps its own:
  // "org.example:lib:1.2:natives@zip" gives "org/example/lib/1.2/lib-1.2-natives.zip".
  std::ranges::replace(group_path, '.', '/');
  std::string path = fmt::format("{}/{}/{}/{}-{}{}.{}", group_path, parts[1], parts[2], parts[1],
                                 parts[2], suffix, extension);
  // Catches what the parts alone do not show: empty group levels (".a", "a..b") and drive marks.
  if (!check_relative_path(path)) return std::nullopt;
  return path;
}

// Leaves out the version, so two versions of one library share a key: "g:a:1" and "g:a:2" both
// give "g:a", while "g:a:1:c" gives "g:a:c". A text without a colon gives itself and a trailing
// colon. An "@" extension is not split off, so it stays in the key when it follows a classifier.
std::string library_key(std::string_view coordinate) {
  const auto parts = split(coordinate, ':');
  if (parts.size() >= 4) return fmt::format("{}:{}:{}", parts[0], parts[1], parts[3]);
  return fmt::format("{}:{}", parts[0], parts.size() > 1 ? parts[1] : std::string_view());
}

std::optional<LoaderArtifact> loader_library_artifact(const LoaderStyleLibrary& library) {
  // Both the address and the checksum are required; a library that lacks either yields no
  // artifact.
  if (!library.url || !library.sha1) return std::nullopt;
  auto path = maven_path(library.name);
  if (!path) return std::nullopt;
  std::string_view base = *library.url;
  while (base.ends_with('/')) base.remove_suffix(1);
  // Formatted before path is moved into the result. The slashes stripped from base keep the join
  // to exactly one.
  std::string url = fmt::format("{}/{}", base, *path);
  // A size the library does not give is stored as 0, so 0 can stand for an unknown size.
  return LoaderArtifact{std::move(*path), std::move(url), std::string(*library.sha1),
                        library.size.value_or(0)};
}

}  // namespace qm::core
