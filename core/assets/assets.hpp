#pragma once
// The asset index of a version, kept in assets/indexes/ checked by its SHA-1, and its objects as
// download items stored by content under assets/objects/XX/HASH.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/download/download.hpp"
#include "core/error.hpp"
#include "core/game/services.hpp"
#include "core/game/version.hpp"
#include "core/json/json.hpp"
#include "core/net/http.hpp"

namespace qm::core {

struct AssetObject {
  std::string hash;  // SHA-1 of the content, either case
  std::uint64_t size = 0;

  bool operator==(const AssetObject&) const = default;
};

constexpr auto describe(json::Tag<AssetObject>) {
  return json::record<AssetObject>("AssetObject", json::required("hash", &AssetObject::hash),
                                   json::required("size", &AssetObject::size));
}

struct AssetIndex {
  std::map<std::string, AssetObject> objects;  // by name in byte order; a repeated name keeps the later
  bool is_virtual = false;        // read, never acted on
  bool map_to_resources = false;  // read, never acted on

  bool operator==(const AssetIndex&) const = default;
};

constexpr auto describe(json::Tag<AssetIndex>) {
  return json::record<AssetIndex>("AssetIndex", json::required("objects", &AssetIndex::objects),
                                  json::defaulted("virtual", &AssetIndex::is_virtual),
                                  json::defaulted("map_to_resources", &AssetIndex::map_to_resources));
}

json::Result<AssetIndex> parse_asset_index(std::string_view bytes);

// The saved index when it has the reference's SHA-1 (no request); otherwise the reference's URL is
// fetched, checked, parsed and saved byte for byte. An id that is not one plain file name is Io
// (invalid argument) naming the file it would have been.
std::expected<AssetIndex, CoreError> fetch_asset_index(const net::HttpClient& client,
                                                       const std::filesystem::path& data_dir,
                                                       const AssetIndexRef& reference);

// One item per distinct hash (letter case ignored), the first in name order winning. Only a hash of
// exactly 40 hex digits becomes a file name: an empty one is skipped silently, any other malformed
// one is skipped with a warning. Touches neither disk nor network.
std::vector<DownloadItem> asset_object_items(const AssetIndex& index, const std::filesystem::path& data_dir,
                                             const GameServices& services);

}  // namespace qm::core
