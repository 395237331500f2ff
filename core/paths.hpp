#pragma once
// Where each kind of file lives below the data folder, and Maven coordinates turned into relative
// paths, URLs and keys. Nothing here touches the disk. Every name taken from outside text is checked,
// so no path built here leaves the data folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace qm::core {

using PathResult = std::expected<std::filesystem::path, CoreError>;

// One plain file or folder name: not empty, not "." or "..", and free of "/", "\", ":" (drive
// letters, Windows alternate streams) and NUL, so it can be neither absolute nor a way upwards.
bool check_path_component(std::string_view name);
// "/"-separated names that each pass check_path_component (so not absolute and no empty part).
bool check_relative_path(std::string_view path);
// A name Windows writes as it stands, checked on every system so what one system accepts works on
// the player's: no device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 and COM/LPT with a
// superscript 1 to 3, in any ASCII letter case, alone or before a first "."), no "." or " " at the
// end, none of < > " | ? * and no control character. Says nothing about separators.
bool is_portable_name(std::string_view name);

// A game or loader version as the player's own text may give one, before it names a folder or a
// file: one plain name (check_path_component) of at most this many bytes, with no ".." inside.
inline constexpr std::size_t max_version_length = 128;
bool is_plain_version(std::string_view version);

std::filesystem::path settings_path(const std::filesystem::path& data_dir);
std::filesystem::path libraries_dir(const std::filesystem::path& data_dir);
std::filesystem::path assets_dir(const std::filesystem::path& data_dir);
std::filesystem::path asset_indexes_dir(const std::filesystem::path& data_dir);
std::filesystem::path asset_objects_dir(const std::filesystem::path& data_dir);
std::filesystem::path java_root_dir(const std::filesystem::path& data_dir);
std::filesystem::path log_configs_dir(const std::filesystem::path& data_dir);

// <data>/assets/log_configs/<id>; an id that is not one plain name is Io (invalid argument) with
// the path it would have given.
PathResult log_config_path(const std::filesystem::path& data_dir, std::string_view id);

// Version-id operations: an id that is not one plain name gives UnknownVersion with that id.
PathResult version_dir(const std::filesystem::path& data_dir, std::string_view version_id);
PathResult version_jar_path(const std::filesystem::path& data_dir, std::string_view version_id);
PathResult version_json_path(const std::filesystem::path& data_dir, std::string_view version_id);
PathResult natives_dir(const std::filesystem::path& data_dir, std::string_view version_id);
PathResult installed_marker_path(const std::filesystem::path& data_dir, std::string_view version_id);
PathResult installer_work_dir(const std::filesystem::path& data_dir, std::string_view version_id);

// <data>/instances: every instance folder, and the shared folder of plain play.
std::filesystem::path instances_dir(const std::filesystem::path& data_dir);
// <data>/instances/vanilla: the one game folder of every plain version, so worlds and options carry
// over between versions. It is no instance, so its name is no instance id.
std::filesystem::path vanilla_game_dir(const std::filesystem::path& data_dir);

// The one rule for instance ids, checked before any path is built from one: 1 to 64 characters,
// each "a" to "z", "0" to "9" or "-", and not the name of the shared "vanilla" folder. That leaves
// no room for "." or "..", separators or drives.
inline constexpr std::size_t max_instance_id_length = 64;
bool is_instance_id(std::string_view id);
// InvalidSetting "bad instance id: {}" with the id as given.
std::expected<void, CoreError> check_instance_id(std::string_view id);

// <data>/instances/<id> for an id that passes the rule above.
PathResult instance_dir(const std::filesystem::path& data_dir, std::string_view instance_id);

// <data>/instances/<id>/minecraft and its "mods" folder, without a check: callers hold an id that
// has been read or checked already.
std::filesystem::path instance_game_dir(const std::filesystem::path& data_dir, std::string_view id);
std::filesystem::path instance_mods_dir(const std::filesystem::path& data_dir, std::string_view id);

// The relative path is joined as one piece, its "/" kept inside; nullopt when it fails
// check_relative_path (callers skip the library or refuse the installer, as their step requires).
std::optional<std::filesystem::path> library_file_path(const std::filesystem::path& data_dir,
                                                        std::string_view relative_path);

// "group:artifact:version[:classifier][@extension]" as group/path/artifact/version/file; nullopt
// for a coordinate that is malformed or whose path would not stay below the libraries folder.
std::optional<std::string> maven_path(std::string_view coordinate,
                                      std::optional<std::string_view> classifier = std::nullopt);

// The key under which a loader library replaces a vanilla library of the same name.
std::string library_key(std::string_view coordinate);

// The loader-style keys of a library record (name, repository url, sha1, size).
struct LoaderStyleLibrary {
  std::string_view name;
  std::optional<std::string_view> url;
  std::optional<std::string_view> sha1;
  std::optional<std::uint64_t> size;
};

struct LoaderArtifact {
  std::string path;  // relative to the libraries folder
  std::string url;
  std::string sha1;  // as the record gives it
  std::uint64_t size = 0;

  bool operator==(const LoaderArtifact&) const = default;
};

// The download of a library that names a repository instead of carrying a downloads block;
// nullopt without both url and sha1, or with an invalid name.
std::optional<LoaderArtifact> loader_library_artifact(const LoaderStyleLibrary& library);

}  // namespace qm::core
