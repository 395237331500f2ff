#pragma once
// The install profile of a Forge or NeoForge installer jar ("install_profile.json"): the loader's
// version document it names, the data variables of its processors, the processors themselves and
// the libraries they need.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/game/library.hpp"
#include "core/json/json.hpp"

namespace qm::core {

// One data variable; only the client's value is ever used.
struct SidedValue {
  std::string client;

  bool operator==(const SidedValue&) const = default;
};

constexpr auto describe(json::Tag<SidedValue>) {
  return json::record<SidedValue>("SidedValue", json::required("client", &SidedValue::client));
}

// One installer step: a Java program named by its Maven coordinate.
struct Processor {
  std::string jar{};
  std::vector<std::string> classpath{};  // Maven coordinates after the jar
  std::vector<std::string> args{};
  std::map<std::string, std::string> outputs{};  // file to its expected digest, both unresolved
  std::optional<std::vector<std::string>> sides{};  // none: every side

  bool operator==(const Processor&) const = default;
};

constexpr auto describe(json::Tag<Processor>) {
  return json::record<Processor>(
      "Processor", json::required("jar", &Processor::jar), json::defaulted("classpath", &Processor::classpath),
      json::defaulted("args", &Processor::args), json::defaulted("outputs", &Processor::outputs),
      json::optional("sides", &Processor::sides));
}

struct InstallProfile {
  std::optional<std::string> json;  // the jar entry of the version document; none: "/version.json"
  std::map<std::string, SidedValue> data;
  std::vector<Processor> processors;
  std::vector<Library> libraries;

  bool operator==(const InstallProfile&) const = default;
};

constexpr auto describe(json::Tag<InstallProfile>) {
  return json::record<InstallProfile>(
      "InstallProfile", json::optional("json", &InstallProfile::json),
      json::defaulted("data", &InstallProfile::data), json::defaulted("processors", &InstallProfile::processors),
      json::defaulted("libraries", &InstallProfile::libraries));
}

struct InstallerContents {
  InstallProfile profile;
  std::string version_json;  // the bytes of the entry the profile names, unchecked
};

// Blocking. Reads the profile and the version document from the jar and writes each client data
// value that begins with "/" (a file inside the jar) below `work_dir`, replacing files already
// there. The profile is read as one held value first, so a repeated key keeps its last value and
// keys are checked in sorted order. Fails as Io or BadArchive for the jar, Json for the profile,
// UnsupportedLoader for the pre-1.13 format ("versionInfo") and for a data path that could leave
// `work_dir`; data files written before a failure stay.
std::expected<InstallerContents, CoreError> read_install_profile(const std::filesystem::path& jar,
                                                                const std::filesystem::path& work_dir);

// The relative path of a data value beginning with "/" (without that "/"), when it holds only plain
// names with "/" or "\" between them; nullopt for a drive, UNC or root prefix, a first name ".",
// a ".." anywhere, a name with ":" or NUL, or no name at all.
std::optional<std::string> installer_data_path(std::string_view value);

}  // namespace qm::core
