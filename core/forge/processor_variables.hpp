#pragma once
// The variables of an installer's processors and the resolution of their arguments: a Maven
// coordinate in brackets becomes its library file, "{NAME}" the variable's value.
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/forge/install_profile.hpp"
#include "core/fs.hpp"

namespace qm::core {

// Names compared exactly, case included.
using ProcessorVariables = std::map<std::string, std::string, std::less<>>;


// The libraries-folder file of a Maven coordinate; nullopt when maven_path refuses it.
std::optional<std::filesystem::path> coordinate_file(const std::filesystem::path& data_dir,
                                                     std::string_view coordinate);

// SIDE, MINECRAFT_JAR, MINECRAFT_VERSION, ROOT, INSTALLER and LIBRARY_DIR, then each data value
// (replacing a fixed one of the same name): '...' loses its quotes, "/path" lies in the installer
// work folder, "[coordinate]" is its library file (empty text for a refused coordinate), anything
// else stays. A game version that is not one plain name is UnknownVersion.
std::expected<ProcessorVariables, CoreError> processor_variables(const std::filesystem::path& data_dir,
                                                                const std::map<std::string, SidedValue>& data,
                                                                std::string_view game_version,
                                                                const std::filesystem::path& installer_jar,
                                                                const std::filesystem::path& work_dir);

// A bracketed coordinate that maven_path accepts gives its library file; otherwise each "{NAME}"
// of a known variable is replaced by its value (values are not scanned again) and everything else,
// unknown names and a "{" without "}" included, is copied as written.
std::string resolve_argument(std::string_view text, const ProcessorVariables& variables,
                             const std::filesystem::path& data_dir);

}  // namespace qm::core
