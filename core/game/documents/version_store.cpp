/*
 * Loads a version's document by its id, either checked against a manifest entry or straight from
 * disk. Both ways derive the same path from the id, so the second finds what the first saved.
 */
#include "core/game/documents/version_store.hpp"

#include "core/game/documents/kept_document.hpp"
#include "core/paths.hpp"

namespace qm::core {

std::expected<VersionDetails, CoreError> fetch_version_details(const net::HttpClient& client,
                                                               const std::filesystem::path& data_dir,
                                                               const VersionEntry& entry) {
  // Resolved before any request, so a refused id causes neither network traffic nor a write.
  auto path = version_json_path(data_dir, entry.id);
  if (!path) return std::unexpected(std::move(path).error());
  return keep_checked_document(client, *path, entry.url, entry.sha1, &parse_version_details);
}

std::expected<VersionDetails, CoreError> read_saved_version_details(const std::filesystem::path& data_dir,
                                                                    std::string_view version_id) {
  auto path = version_json_path(data_dir, version_id);
  if (!path) return std::unexpected(std::move(path).error());
  auto bytes = read_whole_file(*path);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // Parsing is the only test here, so a locally edited document is accepted if it still parses.
  auto details = parse_version_details(*bytes);
  if (!details) return std::unexpected(json_error(details.error()));
  return std::move(*details);
}

}  // namespace qm::core
