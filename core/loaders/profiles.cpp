/*
 * Installs a Fabric or Quilt profile by reusing the saved JSON or by fetching, completing and
 * saving a new one. Control runs through one chain in install_loader_profile: version check, path,
 * saved copy, fetch, checksums, save, with the first error ending it. Nothing is written before
 * the last step, which is why an earlier failure leaves the old file alone. The file itself is the
 * only state kept between calls.
 */
#include "core/loaders/profiles.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/fs.hpp"
#include "core/loaders/checksums.hpp"
#include "core/fs.hpp"
#include "core/loaders/replies.hpp"
#include "core/paths.hpp"

namespace qm::core {

namespace {

// Both texts go into the request URL and into the profile id that forms the save path, so they are
// checked before either is built.
std::expected<void, CoreError> check_versions(std::string_view game_version, std::string_view loader_version) {
  if (!check_path_component(game_version)) return std::unexpected(err::UnknownVersion{std::string(game_version)});
  if (!check_path_component(loader_version)) {
    return std::unexpected(err::UnsupportedLoader{fmt::format("bad loader version {}", loader_version)});
  }
  return {};
}

bool has_every_checksum(const LoaderProfile& profile) {
  // An empty library list passes, since all_of is true for no elements.
  return std::ranges::all_of(profile.libraries, [](const Library& library) { return library.sha1.has_value(); });
}

// A missing, unreadable, invalid or incomplete copy is no error: the profile is fetched instead.
std::optional<LoaderProfile> complete_saved_profile(const std::filesystem::path& path) {
  auto bytes = read_file_if_exists(path);
  // The outer test catches a failed read, the inner one a file that does not exist.
  if (!bytes || !*bytes) return std::nullopt;
  auto profile = json::read<LoaderProfile>(**bytes);
  if (!profile || !has_every_checksum(*profile)) return std::nullopt;
  return std::move(*profile);
}

std::expected<LoaderProfile, CoreError> fetch_profile(const net::HttpClient& client, const LoaderServices& services,
                                                      MetaLoader loader, std::string_view game_version,
                                                      std::string_view loader_version) {
  const std::string url = fmt::format("{}/versions/loader/{}/{}/profile/json", meta_base(services, loader),
                                      game_version, loader_version);
  auto response = get_success(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  return decode_reply<LoaderProfile>(response->body, url);
}

std::expected<void, CoreError> fill_checksums(const net::HttpClient& client, LoaderProfile& profile) {
  // Entry k of positions and entry k of urls belong to the same library, because libraries without
  // a checksum URL are skipped in both. With three libraries where the middle one gives no URL,
  // positions is {0, 2} and the second checksum goes to library 2.
  std::vector<std::size_t> positions;
  std::vector<std::string> urls;
  for (std::size_t i = 0; i < profile.libraries.size(); ++i) {
    auto url = checksum_url(profile.libraries[i]);
    if (!url) return std::unexpected(std::move(url).error());
    if (!*url) continue;
    positions.push_back(i);
    urls.push_back(std::move(**url));
  }
  // The results must come back in the order of urls, as the loop below pairs them by index alone.
  auto checksums = fetch_checksums(client, urls);
  if (!checksums) return std::unexpected(std::move(checksums).error());
  for (std::size_t k = 0; k < positions.size(); ++k) profile.libraries[positions[k]].sha1 = std::move((*checksums)[k]);
  return {};
}

std::expected<void, CoreError> save_profile(const std::filesystem::path& path, const LoaderProfile& profile) {
  return replace_file(path, loader_profile_json(profile), Durability::cached);
}

}  // namespace

std::expected<LoaderProfile, CoreError> install_loader_profile(const net::HttpClient& client,
                                                               const LoaderServices& services,
                                                               const std::filesystem::path& data_dir,
                                                               std::string_view game_version,
                                                               std::string_view loader_version, MetaLoader loader) {
  if (auto checked = check_versions(game_version, loader_version); !checked) {
    return std::unexpected(std::move(checked).error());
  }
  const auto path = version_json_path(data_dir, loader_profile_id(loader, loader_version, game_version));
  if (!path) return std::unexpected(path.error());
  // A complete saved copy ends the call here, with no request sent.
  if (auto saved = complete_saved_profile(*path)) return std::move(*saved);

  auto profile = fetch_profile(client, services, loader, game_version, loader_version);
  if (!profile) return profile;
  if (auto filled = fill_checksums(client, *profile); !filled) return std::unexpected(std::move(filled).error());
  // A failed save fails the install even though the profile in memory is complete.
  if (auto saved = save_profile(*path, *profile); !saved) return std::unexpected(std::move(saved).error());
  return profile;
}

}  // namespace qm::core
