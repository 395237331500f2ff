/*
 * Supplies the checked bytes that keep_checked_document parses, and the reading and saving around
 * it. A saved file with the right SHA-1 is returned as it is; otherwise the body is fetched and
 * hashed in memory. Nothing here writes a fetched body before the caller has parsed it.
 */
#include "core/game/documents/kept_document.hpp"

#include <system_error>

#include "core/download/digest.hpp"
#include "core/fs.hpp"
#include "core/mirrors.hpp"

namespace qm::core {

namespace {

std::expected<std::string, CoreError> fetch_body(const net::HttpClient& client, std::string_view url) {
  auto response = get_with_failover(client, url);
  if (!response) return std::unexpected(std::move(response).error());
  auto document = net::require_success(std::move(*response), url);
  if (!document) return std::unexpected(err::Network{std::move(document).error()});
  return std::move(document->body);
}

std::string sha1_hex(std::string_view bytes) {
  Digest digest(HashAlgorithm::sha1);
  digest.update(bytes);
  return digest.finish_hex();
}

}  // namespace

// Not flushed to disk: a copy lost or damaged in a power cut fails its SHA-1 check and is fetched
// again.
std::expected<void, CoreError> save_json_atomically(const std::filesystem::path& target, std::string_view bytes) {
  return replace_file(target, bytes, Durability::cached);
}

std::expected<std::string, CoreError> read_whole_file(const std::filesystem::path& path) {
  auto bytes = read_file_if_exists(path);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // read_file_if_exists treats absence as success, so it is turned into an error here.
  if (!*bytes) return std::unexpected(io_error(path, std::make_error_code(std::errc::no_such_file_or_directory)));
  return std::move(**bytes);
}

CoreError json_error(const json::Error& error) { return err::Json{error.to_string()}; }

std::expected<DocumentBytes, CoreError> saved_or_fetched_document(const net::HttpClient& client,
                                                                  const std::filesystem::path& path,
                                                                  std::string_view url, std::string_view sha1) {
  auto current = file_matches_hash(path, sha1);
  // A failure of the check itself ends the call; only a clear mismatch leads to a request.
  if (!current) return std::unexpected(std::move(current).error());
  if (*current) {
    auto saved = read_whole_file(path);
    if (!saved) return std::unexpected(std::move(saved).error());
    return DocumentBytes{std::move(*saved), false};
  }
  auto body = fetch_body(client, url);
  if (!body) return std::unexpected(std::move(body).error());
  if (std::string actual = sha1_hex(*body); !digest_matches(sha1, actual)) {
    return std::unexpected(err::HashMismatch{path, std::string(sha1), std::move(actual)});
  }
  // The true flag tells keep_checked_document that these bytes still have to be saved once they
  // parse.
  return DocumentBytes{std::move(*body), true};
}

}  // namespace qm::core
