#pragma once
// Documents kept in the data folder byte for byte as served, checked by the SHA-1 their reference
// names: the saved copy is used when it still has that SHA-1, otherwise the body is fetched,
// checked, parsed and only then saved over it.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json/error.hpp"
#include "core/net/http.hpp"

namespace qm::core {

// Replaces the target through its own temporary file beside it (replace_file), creating the folder
// first; readers see the old file or the whole new one.
std::expected<void, CoreError> save_json_atomically(const std::filesystem::path& target, std::string_view bytes);

// The whole file at `path`; a missing file is Io with the path.
std::expected<std::string, CoreError> read_whole_file(const std::filesystem::path& path);

CoreError json_error(const json::Error& error);

struct DocumentBytes {
  std::string bytes;
  bool fetched = false;  // true: a body that passed the SHA-1 check and is not saved yet
};

// The saved file when it has `sha1` (no request), else the body of `url` once its SHA-1 matched;
// a mismatch is HashMismatch naming `path` and leaves the saved file alone.
std::expected<DocumentBytes, CoreError> saved_or_fetched_document(const net::HttpClient& client,
                                                                  const std::filesystem::path& path,
                                                                  std::string_view url, std::string_view sha1);

// The parsed document, saving a fetched body only after it parsed. A saved copy with the right
// SHA-1 that does not parse is Json; it is not fetched again.
template <class T>
std::expected<T, CoreError> keep_checked_document(const net::HttpClient& client, const std::filesystem::path& path,
                                                  std::string_view url, std::string_view sha1,
                                                  json::Result<T> (*parse)(std::string_view)) {
  auto document = saved_or_fetched_document(client, path, url, sha1);
  if (!document) return std::unexpected(std::move(document).error());
  auto parsed = parse(document->bytes);
  if (!parsed) return std::unexpected(json_error(parsed.error()));
  if (document->fetched) {
    if (auto saved = save_json_atomically(path, document->bytes); !saved) {
      return std::unexpected(std::move(saved).error());
    }
  }
  return std::move(*parsed);
}

}  // namespace qm::core
