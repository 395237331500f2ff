/*
 * Resolves a version id to its document, with the manifest as the authority on which ids exist.
 * The saved copy is tried here on one path only, a failed manifest fetch. Once a manifest is
 * there, an unlisted id is an error and the result of fetching a listed document is returned as it
 * comes.
 */
#include "core/install/document.hpp"

#include <algorithm>
#include <string>

#include "core/game/documents/manifest.hpp"
#include "core/game/documents/version_store.hpp"
#include "core/log/log.hpp"

namespace qm::core {

namespace {

constexpr std::string_view log_target = "qm_core::install";

std::expected<VersionDetails, CoreError> saved_document_instead(const std::filesystem::path& data_dir,
                                                                std::string_view version_id,
                                                                CoreError manifest_error) {
  // Logged before the error is moved into the result below, because message() has to read it
  // intact.
  log::warn(log_target, "version manifest unavailable, trying saved JSON",
            {{"version", version_id}, {"error", manifest_error.message()}});
  auto saved = read_saved_version_details(data_dir, version_id);
  if (!saved) return std::unexpected(std::move(manifest_error));
  return saved;
}

}  // namespace

std::expected<VersionDetails, CoreError> game_version_document(const net::HttpClient& client,
                                                               const std::filesystem::path& data_dir,
                                                               std::string_view version_id,
                                                               const GameServices& services) {
  auto manifest = fetch_version_manifest(client, services);
  if (!manifest) return saved_document_instead(data_dir, version_id, std::move(manifest).error());
  // The entry is an iterator into the manifest, which therefore has to stay alive through the
  // fetch below.
  const auto entry = std::ranges::find(manifest->versions, version_id, &VersionEntry::id);
  if (entry == manifest->versions.end()) return std::unexpected(err::UnknownVersion{std::string(version_id)});
  return fetch_version_details(client, data_dir, *entry);
}

}  // namespace qm::core
