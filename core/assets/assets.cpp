/*
 * Turns an asset index into download work. The index is fetched or reused from disk through the
 * kept-document helper, parsed from JSON, and its objects are then mapped to items holding URL,
 * path, hash and size. Text from outside becomes a file name in two places, the index id and the
 * object hash, and both are checked before the path is used.
 */
#include "core/assets/assets.hpp"

#include <unordered_set>
#include <system_error>

#include <fmt/format.h>

#include "core/game/documents/kept_document.hpp"
#include "core/text/sha1.hpp"
#include "core/log/log.hpp"
#include "core/paths.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace {

constexpr std::string_view log_target = "qm_core::assets";

std::expected<std::filesystem::path, CoreError> asset_index_path(const std::filesystem::path& data_dir,
                                                                 std::string_view id) {
  // Built before the check so that the error can name the file; a rejected id's path goes into the
  // error and is not opened here.
  auto path = asset_indexes_dir(data_dir) / platform::utf8_path(fmt::format("{}.json", id));
  if (!check_path_component(id)) {
    return std::unexpected(io_error(std::move(path), std::make_error_code(std::errc::invalid_argument)));
  }
  return path;
}

// A malformed non-empty hash would otherwise become part of a path; it is reported, not placed.
bool placeable(std::string_view name, const AssetObject& object) {
  if (object.hash.empty()) return false;
  if (is_sha1_hex(object.hash)) return true;
  log::warn(log_target, "asset object skipped: hash is not 40 hex digits",
            {{"name", name}, {"hash", object.hash}});
  return false;
}

// Expects a lower-case hash that passed placeable(). A hash starting with "ab12" goes to the
// folder "ab", on the server as on disk, under its full name.
DownloadItem object_item(std::string hash, std::uint64_t size, const std::filesystem::path& data_dir,
                         const GameServices& services) {
  const std::string prefix = hash.substr(0, 2);
  std::string url = fmt::format("{}/{}/{}", services.asset_objects_base, prefix, hash);
  auto path = asset_objects_dir(data_dir) / prefix / hash;
  // The hash is moved last, after the URL and path have been built from it.
  return DownloadItem{std::move(url), std::move(path), std::move(hash), size};
}

}  // namespace

json::Result<AssetIndex> parse_asset_index(std::string_view bytes) { return json::read<AssetIndex>(bytes); }

std::expected<AssetIndex, CoreError> fetch_asset_index(const net::HttpClient& client,
                                                       const std::filesystem::path& data_dir,
                                                       const AssetIndexRef& reference) {
  auto path = asset_index_path(data_dir, reference.id);
  if (!path) return std::unexpected(std::move(path).error());
  return keep_checked_document(client, *path, reference.url, reference.sha1, &parse_asset_index);
}

std::vector<DownloadItem> asset_object_items(const AssetIndex& index, const std::filesystem::path& data_dir,
                                             const GameServices& services) {
  std::vector<DownloadItem> items;
  std::unordered_set<std::string> seen;
  seen.reserve(index.objects.size());
  for (const auto& [name, object] : index.objects) {
    if (!placeable(name, object)) continue;
    // Lowered before the duplicate test, so "AB..." and "ab..." count as one object and share one
    // file.
    std::string hash = ascii_lower(object.hash);
    // Several names may share the same content; the first one met supplies the size.
    if (!seen.insert(hash).second) continue;
    items.push_back(object_item(std::move(hash), object.size, data_dir, services));
  }
  return items;
}

}  // namespace qm::core
