/*
 * Answers a page's request from the embedded files: the path is matched to an asset, its bytes are
 * decompressed, and an HTML page also gets a content security policy naming the scripts it may
 * run. serve_asset drives these steps in that order and stops at the first that fails. Nothing is
 * kept between calls, so each request decompresses its file anew. The asset pointers lead into the
 * table's storage, which has to outlive them.
 */
#include "desktop/shell/page/assets.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <vector>

namespace qm::desktop::shell {

namespace {

constexpr std::string_view entry_page = "/index.html";

// Compares whole paths, case included. The result points into the table, so it stays valid after a
// path built just for this lookup is gone.
const EmbeddedAsset* exact(const AssetTable& table, std::string_view path) {
  const auto found = std::ranges::find(table.assets, path, &EmbeddedAsset::path);
  return found == table.assets.end() ? nullptr : &*found;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A directive's sources, split at white space.
std::vector<std::string> words(std::string_view directive) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < directive.size()) {
    const auto start = directive.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // Without a further space the search gives npos, which min turns into the end of the text.
    const auto end = std::min(directive.find_first_of(" \t", start), directive.size());
    out.emplace_back(directive.substr(start, end - start));
    at = end;
  }
  return out;
}

// Parts without words are dropped, so every list has a front(), the directive's name: "a b;; c"
// gives [a, b] and [c].
std::vector<std::vector<std::string>> directives(std::string_view policy) {
  std::vector<std::vector<std::string>> out;
  std::size_t at = 0;
  while (at <= policy.size()) {
    const auto end = std::min(policy.find(';', at), policy.size());
    if (auto parts = words(trimmed(policy.substr(at, end - at))); !parts.empty()) out.push_back(std::move(parts));
    at = end + 1;
  }
  return out;
}

}  // namespace

const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view path) {
  if (const auto* asset = exact(table, path)) return asset;
  if (const auto* asset = exact(table, fmt::format("{}.html", path))) return asset;
  std::string_view folder = path;
  // "/docs/" becomes "/docs" here, so the next try is "/docs/index.html" and not
  // "/docs//index.html".
  if (folder.ends_with('/')) folder.remove_suffix(1);
  if (const auto* asset = exact(table, fmt::format("{}/index.html", folder))) return asset;
  return exact(table, entry_page);
}

std::expected<std::string, AssetError> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  // Goes in as the buffer's room and comes back as the bytes written, so a result shorter than the
  // recorded size is caught too.
  std::size_t written = out.size();
  const auto result =
      BrotliDecoderDecompress(asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()), &written,
                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size)
    return std::unexpected(AssetError{fmt::format("the embedded file {} does not decompress", asset.path)});
  return out;
}

// With one hash H, "default-src 'self'" becomes "default-src 'self'; script-src 'self' H". Other
// directives keep their order and words.
std::string page_security_policy(std::string_view policy, std::span<const std::string_view> script_hashes,
                                 std::span<const std::string_view> page_hashes) {
  auto parts = directives(policy);
  auto script = std::ranges::find(parts, std::string("script-src"), [](const auto& d) { return d.front(); });
  // The insertion may move the whole vector, so the search goes on with the iterator it returns.
  if (script == parts.end()) script = parts.insert(parts.end(), {"script-src"});
  if (std::ranges::find(*script, "'self'") == script->end()) script->insert(script->begin() + 1, "'self'");
  for (const auto hash : script_hashes) script->emplace_back(hash);
  for (const auto hash : page_hashes) script->emplace_back(hash);

  std::vector<std::string> joined;
  for (const auto& d : parts) joined.push_back(fmt::format("{}", fmt::join(d, " ")));
  return fmt::format("{}", fmt::join(joined, "; "));
}

std::expected<ServedAsset, AssetError> serve_asset(const AssetTable& table, std::string_view policy,
                                                   std::string_view path) {
  const auto* asset = find_asset(table, path);
  if (asset == nullptr) return std::unexpected(AssetError{fmt::format("no embedded file answers {}", path)});
  auto body = decompress(*asset);
  if (!body) return std::unexpected(std::move(body).error());
  ServedAsset served{std::string(asset->mime), std::move(*body), std::nullopt};
  // The type must match exactly. The page's own inline hashes join the shared ones here, so they
  // are allowed on that page alone.
  if (asset->mime == "text/html")
    served.content_security_policy = page_security_policy(policy, table.script_hashes, asset->inline_script_hashes);
  return served;
}

}  // namespace qm::desktop::shell
