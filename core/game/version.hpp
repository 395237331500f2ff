#pragma once
// A version document: main class, game jar, libraries, asset index, Java, arguments and logging
// configuration of one game version.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/arguments.hpp"
#include "core/game/library.hpp"
#include "core/game/documents/manifest.hpp"
#include "core/json/json.hpp"

namespace qm::core {

struct VersionDownloads {
  Artifact client;  // the game jar
  std::optional<Artifact> server;

  bool operator==(const VersionDownloads&) const = default;
};

constexpr auto describe(json::Tag<VersionDownloads>) {
  return json::record<VersionDownloads>("VersionDownloads", json::required("client", &VersionDownloads::client),
                                        json::optional("server", &VersionDownloads::server));
}

struct AssetIndexRef {
  std::string id;  // names assets/indexes/ID.json
  std::string sha1;
  std::uint64_t size = 0;
  std::uint64_t total_size = 0;
  std::string url;

  bool operator==(const AssetIndexRef&) const = default;
};

constexpr auto describe(json::Tag<AssetIndexRef>) {
  return json::record<AssetIndexRef>(
      "AssetIndexRef", json::required("id", &AssetIndexRef::id), json::required("sha1", &AssetIndexRef::sha1),
      json::required("size", &AssetIndexRef::size), json::required("totalSize", &AssetIndexRef::total_size),
      json::required("url", &AssetIndexRef::url));
}

struct JavaVersion {
  std::string component;
  std::uint32_t major_version = 0;

  bool operator==(const JavaVersion&) const = default;
};

constexpr auto describe(json::Tag<JavaVersion>) {
  return json::record<JavaVersion>("JavaVersion", json::required("component", &JavaVersion::component),
                                   json::required("majorVersion", &JavaVersion::major_version));
}

// The logging configuration file the game is started with, fetched like a library.
struct LogConfigFile {
  std::string id;  // names assets/log_configs/ID
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;

  bool operator==(const LogConfigFile&) const = default;
};

constexpr auto describe(json::Tag<LogConfigFile>) {
  return json::record<LogConfigFile>(
      "LogConfigFile", json::required("id", &LogConfigFile::id), json::required("sha1", &LogConfigFile::sha1),
      json::required("size", &LogConfigFile::size), json::required("url", &LogConfigFile::url));
}

struct ClientLogging {
  std::string argument;  // a JVM argument with "${path}" where the file's path goes
  LogConfigFile file;
  std::string type;  // "log4j2-xml"

  bool operator==(const ClientLogging&) const = default;
};

constexpr auto describe(json::Tag<ClientLogging>) {
  return json::record<ClientLogging>("ClientLogging", json::required("argument", &ClientLogging::argument),
                                     json::required("file", &ClientLogging::file),
                                     json::required("type", &ClientLogging::type));
}

// A document's "logging" block; Forge's version documents carry an empty one.
struct Logging {
  std::optional<ClientLogging> client;

  bool operator==(const Logging&) const = default;
};

constexpr auto describe(json::Tag<Logging>) {
  return json::record<Logging>("Logging", json::optional("client", &Logging::client).omit_when_none());
}

struct VersionDetails {
  std::string id;
  VersionType type = VersionType::release;
  std::string main_class;
  VersionDownloads downloads;
  AssetIndexRef asset_index;
  std::string assets;
  std::optional<JavaVersion> java_version;
  std::vector<Library> libraries;
  std::optional<Arguments> arguments;
  // The whole game argument line of older versions; independent of `arguments`.
  std::optional<std::string> minecraft_arguments;
  std::optional<Logging> logging;

  bool operator==(const VersionDetails&) const = default;
};

constexpr auto describe(json::Tag<VersionDetails>) {
  return json::record<VersionDetails>(
      "VersionDetails", json::required("id", &VersionDetails::id), json::required("type", &VersionDetails::type),
      json::required("mainClass", &VersionDetails::main_class),
      json::required("downloads", &VersionDetails::downloads),
      json::required("assetIndex", &VersionDetails::asset_index), json::required("assets", &VersionDetails::assets),
      json::optional("javaVersion", &VersionDetails::java_version),
      json::defaulted("libraries", &VersionDetails::libraries),
      json::optional("arguments", &VersionDetails::arguments),
      json::optional("minecraftArguments", &VersionDetails::minecraft_arguments),
      json::optional("logging", &VersionDetails::logging).omit_when_none());
}

// Exactly one document with white space around it; the error carries line and column.
json::Result<VersionDetails> parse_version_details(std::string_view bytes);

}  // namespace qm::core
