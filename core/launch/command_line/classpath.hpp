#pragma once
// The jars on the game's classpath.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/game/library.hpp"
#include "platform/system.hpp"

namespace qm::core {

// A library without a main artifact whose downloads are native classifiers: those are unpacked
// into the natives folder, never put on the classpath.
bool has_only_natives(const Library& library);

// The library's jar relative to the libraries folder: the artifact's path, else the Maven path of
// its name; nullopt when that name is not a valid coordinate.
std::optional<std::string> library_jar_path(const Library& library);

// The jars of the libraries the rules allow, in list order, each path once, then the game jar.
// A library whose jar has no valid path is left out with a warning.
std::vector<std::filesystem::path> classpath_files(std::span<const Library> libraries,
                                                   const std::filesystem::path& data_dir,
                                                   const platform::Platform& platform,
                                                   const std::filesystem::path& game_jar);

}  // namespace qm::core
