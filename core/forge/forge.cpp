/*
 * Installs a Forge or NeoForge loader and returns its profile, or returns the profile of an
 * install already finished. install_forge() derives all places from checked versions, then fetches
 * the installer, reads its documents, downloads the libraries and runs the processors, and any
 * failure ends it there. ForgePlaces carries the paths and the installer's URL through these
 * steps. The marker is written only after all of them, so a first install that broke off earlier
 * is started again by the next call.
 */
#include "core/forge/forge.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/download/download.hpp"
#include "core/fs.hpp"
#include "core/instances/loader.hpp"
#include "core/game/documents/kept_document.hpp"
#include "core/forge/maven_sha1.hpp"
#include "core/forge/install_profile.hpp"
#include "core/forge/processors.hpp"
#include "core/paths.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

// installed_profile() asks only whether the marker exists, so this text is not read back there.
constexpr std::string_view installed_mark = "ok";

struct ForgePlaces {
  fs::path version_json;
  fs::path marker;
  fs::path work_dir;
  fs::path installer_jar;
  std::string installer_url;
};

// The NeoForge base address stops before the repository name, which is added here; the Forge one
// is used as it is.
std::string repository_of(const LoaderServices& services, MavenLoader loader) {
  if (loader == MavenLoader::forge) return services.forge_maven;
  return services.neoforge_maven + "/releases";
}

std::expected<void, CoreError> check_versions(const ForgeInstall& install) {
  // Both name a folder and a coordinate part: "../x" or "1.20.1:evil" must go no further.
  if (!check_path_component(install.game_version)) return std::unexpected(err::UnknownVersion{install.game_version});
  if (!check_path_component(install.loader_version)) {
    return std::unexpected(bad_loader_version(install.loader_version));
  }
  return {};
}

std::expected<ForgePlaces, CoreError> forge_places(const LoaderServices& services, const ForgeInstall& install) {
  // Has to come before the first path is built, since the versions become part of folder names.
  if (auto checked = check_versions(install); !checked) return std::unexpected(std::move(checked).error());
  const auto id = forge_version_id(install.loader, install.game_version, install.loader_version);
  auto version_json = version_json_path(install.data_dir, id);
  auto marker = installed_marker_path(install.data_dir, id);
  auto work_dir = installer_work_dir(install.data_dir, id);
  // Each of the three can fail on its own, and all are checked before any is dereferenced below.
  for (const auto* place : {&version_json, &marker, &work_dir}) {
    if (!*place) return std::unexpected(place->error());
  }

  const auto coordinate = forge_installer_coordinate(install.loader, install.game_version, install.loader_version);
  const auto relative = maven_path(coordinate);
  // A coordinate without a path and a path the library folder refuses both end as nullopt, so one
  // check covers both.
  auto jar = relative ? library_file_path(install.data_dir, *relative) : std::nullopt;
  if (!jar) return std::unexpected(err::UnsupportedLoader{fmt::format("bad coordinate {}", coordinate)});
  // The same relative path serves the repository and the library folder. In the usual Maven
  // layout, Forge 47.2.0 for 1.20.1 is
  // net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar.
  std::string url = fmt::format("{}/{}", repository_of(services, install.loader), *relative);
  return ForgePlaces{std::move(*version_json), std::move(*marker), std::move(*work_dir), std::move(*jar),
                     std::move(url)};
}

std::expected<LoaderProfile, CoreError> parse_profile(std::string_view bytes) {
  auto profile = json::read<LoaderProfile>(bytes);
  if (!profile) return std::unexpected(json_error(profile.error()));
  return std::move(*profile);
}

// Only a marker together with a document that parses counts; anything less is installed again.
std::optional<LoaderProfile> installed_profile(const ForgePlaces& places) {
  std::error_code error;
  // symlink_status looks at the entry itself and does not follow a link, and the error code keeps
  // a failed lookup from throwing.
  if (!fs::exists(fs::symlink_status(places.marker, error))) return std::nullopt;
  auto bytes = read_file_if_exists(places.version_json);
  // A read error and a missing file are treated alike: both mean not installed, and neither is
  // reported.
  if (!bytes || !*bytes) return std::nullopt;
  auto profile = parse_profile(**bytes);
  if (!profile) return std::nullopt;
  return std::move(*profile);
}

std::expected<void, CoreError> download_installer(const net::HttpClient& client, const DownloadOptions& options,
                                                  const ForgePlaces& places) {
  // The checksum comes first because the download item carries it; if it cannot be fetched, the
  // installer is not downloaded at all.
  auto sha1 = fetch_sha1(client, places.installer_url);
  if (!sha1) return std::unexpected(std::move(sha1).error());
  DownloadItem item{.url = places.installer_url, .path = places.installer_jar, .hash = std::move(*sha1), .size = 0};
  // The installer's own progress is dropped, so the reporter hears only of the library files.
  return download_all({std::move(item)}, options, [](const DownloadProgress&) {});
}

// Both lists, the install profile's first; a target file taken by an earlier library is not added.
std::vector<DownloadItem> library_items(const InstallProfile& installer, const LoaderProfile& version,
                                        const fs::path& data_dir) {
  std::vector<DownloadItem> items;
  SeenTargets seen;
  for (const auto* libraries : {&installer.libraries, &version.libraries}) {
    for (const auto& library : *libraries) {
      // A library that yields no item is skipped without an error.
      if (auto item = library_download_item(library, data_dir, seen)) items.push_back(std::move(*item));
    }
  }
  return items;
}

// The variables are worked out before any processor starts, so a failure there means that none has
// run.
std::expected<void, CoreError> run_processors(const ForgeInstall& install, const ForgePlaces& places,
                                              const InstallProfile& profile, EventChannel& channel) {
  auto variables = processor_variables(install.data_dir, profile.data, install.game_version, places.installer_jar,
                                       places.work_dir);
  if (!variables) return std::unexpected(std::move(variables).error());
  const ProcessorRun run{install.data_dir, install.java, install.platform};
  return run_client_processors(run, profile.processors, *variables, channel);
}

std::expected<void, CoreError> write_installed(const ForgePlaces& places, std::string_view version_json) {
  // The document goes before the marker: if writing it fails, no marker is added for it. A marker
  // beside a missing or unreadable document does no harm either, as installed_profile() then
  // reports nothing installed.
  if (auto written = replace_file(places.version_json, version_json, Durability::cached); !written) return written;
  if (auto marked = replace_file(places.marker, installed_mark, Durability::flushed); !marked) return marked;
  std::error_code ignored;  // a work folder left behind costs disk space, nothing else
  // Comes last because the install already counts as finished, and a failed removal must not turn
  // it into an error.
  fs::remove_all(places.work_dir, ignored);
  return {};
}

}  // namespace

// A Forge id carries the game version and a NeoForge id does not: forge-1.20.1-47.2.0 against
// neoforge-20.4.80. The id also leads to the document and the marker, so a changed format would no
// longer find existing installs.
std::string forge_version_id(MavenLoader loader, std::string_view game_version, std::string_view loader_version) {
  if (loader == MavenLoader::forge) return fmt::format("forge-{}-{}", game_version, loader_version);
  return fmt::format("neoforge-{}", loader_version);
}

// The last part is Maven's classifier, which picks the installer jar among the files published for
// that version.
std::string forge_installer_coordinate(MavenLoader loader, std::string_view game_version,
                                       std::string_view loader_version) {
  if (loader == MavenLoader::forge) {
    return fmt::format("net.minecraftforge:forge:{}-{}:installer", game_version, loader_version);
  }
  return fmt::format("net.neoforged:neoforge:{}:installer", loader_version);
}

std::expected<LoaderProfile, CoreError> install_forge(const net::HttpClient& client, const LoaderServices& services,
                                                      const ForgeInstall& install, InstallReporter& reporter) {
  auto places = forge_places(services, install);
  if (!places) return std::unexpected(std::move(places).error());
  // A finished install returns here, before anything is requested from the network.
  if (auto installed = installed_profile(*places)) return std::move(*installed);

  auto options = new_download_options(client);
  // A setting of 0 is raised to 1, so that at least one transfer is allowed.
  options.parallel = std::max<std::size_t>(install.parallel, 1);
  if (auto fetched = download_installer(client, options, *places); !fetched) {
    return std::unexpected(std::move(fetched).error());
  }
  auto contents = read_install_profile(places->installer_jar, places->work_dir);
  if (!contents) return std::unexpected(std::move(contents).error());
  // Parsed ahead of the library downloads, both because its libraries join the list and because a
  // broken document then fails early.
  auto profile = parse_profile(contents->version_json);
  if (!profile) return std::unexpected(std::move(profile).error());

  auto items = library_items(contents->profile, *profile, install.data_dir);
  const auto on_file_done = [&reporter](const DownloadProgress& progress) { reporter.on_file_done(progress); };
  if (auto downloaded = download_all(std::move(items), options, on_file_done); !downloaded) {
    return std::unexpected(std::move(downloaded).error());
  }
  // Runs after the downloads, so the libraries of both lists are in place before the first
  // processor starts.
  if (auto ran = run_processors(install, *places, contents->profile, reporter.channel); !ran) {
    return std::unexpected(std::move(ran).error());
  }
  // Writes the installer's own text and not the parsed profile, so the next call parses the same
  // bytes that were parsed here.
  if (auto written = write_installed(*places, contents->version_json); !written) {
    return std::unexpected(std::move(written).error());
  }
  return std::move(*profile);
}

}  // namespace qm::core
