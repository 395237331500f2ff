#pragma once
// The library records shared by version documents, loader profiles and install profiles, and the
// download item of one library.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/download/download.hpp"
#include "core/game/rules.hpp"
#include "core/json/json.hpp"

namespace qm::core {

struct Artifact {
  std::optional<std::string> path;  // relative to the libraries folder
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;  // empty: the file is made on the machine, not downloaded

  bool operator==(const Artifact&) const = default;
};

constexpr auto describe(json::Tag<Artifact>) {
  return json::record<Artifact>("Artifact", json::optional("path", &Artifact::path),
                                json::required("sha1", &Artifact::sha1), json::required("size", &Artifact::size),
                                json::required("url", &Artifact::url));
}

struct LibraryDownloads {
  std::optional<Artifact> artifact;
  std::optional<std::map<std::string, Artifact>> classifiers;

  bool operator==(const LibraryDownloads&) const = default;
};

constexpr auto describe(json::Tag<LibraryDownloads>) {
  return json::record<LibraryDownloads>("LibraryDownloads", json::optional("artifact", &LibraryDownloads::artifact),
                                        json::optional("classifiers", &LibraryDownloads::classifiers));
}

struct ExtractRules {
  std::vector<std::string> exclude;  // entry-name prefixes left out when natives are unpacked

  bool operator==(const ExtractRules&) const = default;
};

constexpr auto describe(json::Tag<ExtractRules>) {
  return json::record<ExtractRules>("ExtractRules", json::defaulted("exclude", &ExtractRules::exclude));
}

struct Library {
  std::string name;  // Maven coordinate
  LibraryDownloads downloads;
  std::vector<Rule> rules;
  std::optional<std::map<std::string, std::string>> natives;  // os name to classifier
  std::optional<ExtractRules> extract;
  // The loader style: a repository base instead of a downloads block.
  std::optional<std::string> url;
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;

  bool operator==(const Library&) const = default;
};

constexpr auto describe(json::Tag<Library>) {
  return json::record<Library>(
      "Library", json::required("name", &Library::name), json::defaulted("downloads", &Library::downloads),
      json::defaulted("rules", &Library::rules), json::optional("natives", &Library::natives),
      json::optional("extract", &Library::extract), json::optional("url", &Library::url).omit_when_none(),
      json::optional("sha1", &Library::sha1).omit_when_none(),
      json::optional("size", &Library::size).omit_when_none());
}

// Target files already handed out during one installation run; the first library to a target wins.
using SeenTargets = std::set<std::filesystem::path>;

// The download of one library, or nullopt when it has none: no artifact and no loader-style url
// and sha1, an empty URL (made by installer processors), a path that is not a plain relative path
// below the libraries folder, or a target already in `seen`. A returned target is added to `seen`.
std::optional<DownloadItem> library_download_item(const Library& library, const std::filesystem::path& data_dir,
                                                  SeenTargets& seen);

}  // namespace qm::core
