#pragma once
// The Adoptium assets API: the query for the latest JRE of a major version on a platform, and the
// choice of the archive to install from its reply.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json/json.hpp"
#include "platform/system.hpp"

namespace qm::core {

// Where the Java runtime service lives; the default is a build setting, tests pass loopback.
struct JavaServices {
  std::string adoptium_base;  // origin of the assets API, without a path

  bool operator==(const JavaServices&) const = default;
};

JavaServices default_java_services();

struct AdoptiumPackage {
  std::string name;      // file name; only ".zip" and ".tar.gz" are used
  std::string link;      // download URL
  std::string checksum;  // SHA-256 in hex, as the reply gives it
  std::uint64_t size = 0;

  bool operator==(const AdoptiumPackage&) const = default;
};

struct AdoptiumBinary {
  std::string os;
  std::string architecture;
  std::string image_type;
  std::optional<AdoptiumPackage> package;  // missing or null: the build has no archive
};

struct AdoptiumRelease {
  AdoptiumBinary binary;
};

constexpr auto describe(json::Tag<AdoptiumPackage>) {
  return json::record<AdoptiumPackage>("Package", json::required("name", &AdoptiumPackage::name),
                                       json::required("link", &AdoptiumPackage::link),
                                       json::required("checksum", &AdoptiumPackage::checksum),
                                       json::required("size", &AdoptiumPackage::size));
}

constexpr auto describe(json::Tag<AdoptiumBinary>) {
  return json::record<AdoptiumBinary>("Binary", json::required("os", &AdoptiumBinary::os),
                                      json::required("architecture", &AdoptiumBinary::architecture),
                                      json::required("image_type", &AdoptiumBinary::image_type),
                                      json::optional("package", &AdoptiumBinary::package));
}

constexpr auto describe(json::Tag<AdoptiumRelease>) {
  return json::record<AdoptiumRelease>("Release",
                                       json::required("binary", &AdoptiumRelease::binary));
}

// Adoptium's names: os "osx" is "mac", "windows" stays, anything else is "linux"; arch "arm64" is
// "aarch64", "x86" stays, anything else is "x64".
std::string_view adoptium_os(const platform::Platform& platform);
std::string_view adoptium_architecture(const platform::Platform& platform);

// BASE/v3/assets/latest/MAJOR/hotspot?os=..&architecture=..&image_type=jre&vendor=eclipse
std::string adoptium_query_url(const JavaServices& services, const platform::Platform& platform,
                               std::uint32_t major);

// The package of the first release in reply order that is a JRE for the platform with a ".zip" or
// ".tar.gz" archive; nullopt when none is. A body that is not such a list is Json.
std::expected<std::optional<AdoptiumPackage>, CoreError> pick_adoptium_package(
    std::string_view body, const platform::Platform& platform);

}  // namespace qm::core
