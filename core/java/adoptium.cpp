/*
 * Builds the request for a Java runtime and picks the archive from the reply. The query and the
 * check of each release take their system and architecture names from the same two functions, so
 * what was asked for is compared with the same words.
 */
#include "core/java/adoptium.hpp"

#include <fmt/format.h>

#include <vector>

#include "qm/build_settings.hpp"

namespace qm::core {

namespace {

bool has_archive_name(std::string_view name) {
  return name.ends_with(".zip") || name.ends_with(".tar.gz");
}

// The package is tested before its name is read, since a release may come without one. The
// comparisons and endings are case-sensitive.
bool fits(const AdoptiumBinary& binary, const platform::Platform& platform) {
  return binary.os == adoptium_os(platform) &&
         binary.architecture == adoptium_architecture(platform) && binary.image_type == "jre" &&
         binary.package && has_archive_name(binary.package->name);
}

}  // namespace

JavaServices default_java_services() { return {build::adoptium_base}; }

std::string_view adoptium_os(const platform::Platform& platform) {
  if (platform.os == "osx") return "mac";
  if (platform.os == "windows") return "windows";
  return "linux";
}

std::string_view adoptium_architecture(const platform::Platform& platform) {
  if (platform.arch == "arm64") return "aarch64";
  if (platform.arch == "x86") return "x86";
  return "x64";
}

std::string adoptium_query_url(const JavaServices& services, const platform::Platform& platform,
                               std::uint32_t major) {
  return fmt::format(
      "{}/v3/assets/latest/{}/hotspot?os={}&architecture={}&image_type=jre&vendor=eclipse",
      services.adoptium_base, major, adoptium_os(platform), adoptium_architecture(platform));
}

std::expected<std::optional<AdoptiumPackage>, CoreError> pick_adoptium_package(
    std::string_view body, const platform::Platform& platform) {
  auto releases = json::read<std::vector<AdoptiumRelease>>(body);
  if (!releases) return std::unexpected(err::Json{releases.error().to_string()});
  for (auto& release : *releases) {
    // fits has already made sure that the package is present, so the returned optional holds a
    // value; an empty list falls through to nullopt.
    if (fits(release.binary, platform)) return std::move(release.binary.package);
  }
  return std::nullopt;
}

}  // namespace qm::core
