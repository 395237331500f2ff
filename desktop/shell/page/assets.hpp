#pragma once
// The UI's files as the build embedded them (Brotli-compressed, with the hashes of their scripts) and
// how the window's requests are answered from them.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm::desktop::shell {

struct EmbeddedAsset {
  std::string_view path;    // the request path, beginning with "/"
  std::string_view mime;    // chosen by the file's extension at build time
  std::string_view brotli;  // the file's bytes, compressed
  std::size_t size = 0;     // the file's size before compression
  // "'sha256-…'" of each inline script of an HTML page; empty for every other file.
  std::span<const std::string_view> inline_script_hashes;
};

struct AssetTable {
  std::span<const EmbeddedAsset> assets;
  // "'sha256-…'" of every script file among the assets, allowed on every page.
  std::span<const std::string_view> script_hashes;
};

// The table generated from the UI build (or the stand-in page) by tools/embed_assets.
AssetTable embedded_assets();

// The path as asked, then with ".html", then with "/index.html", then the entry page "/index.html":
// so "/" and every path that is no asset give the entry page. Null only when there is no entry page.
const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view path);

struct AssetError {
  std::string message;
};

// The file's original bytes.
std::expected<std::string, AssetError> decompress(const EmbeddedAsset& asset);

// The policy with a script-src directive (added when missing) that holds 'self' and the given hashes.
std::string page_security_policy(std::string_view policy, std::span<const std::string_view> script_hashes,
                                 std::span<const std::string_view> page_hashes);

struct ServedAsset {
  std::string mime;
  std::string body;
  std::optional<std::string> content_security_policy;  // HTML pages only
};

// The answer to a GET of the page for `path`.
std::expected<ServedAsset, AssetError> serve_asset(const AssetTable& table, std::string_view policy,
                                                   std::string_view path);

}  // namespace qm::desktop::shell
