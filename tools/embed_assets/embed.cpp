/*
 * Prepares web files for embedding: picks a media type from the file name, compresses bytes with
 * Brotli and produces the hashes that a Content-Security-Policy lists for inline scripts.
 * inline_scripts cuts the script bodies out of a page with their bytes unchanged, which is the
 * form script_hash needs, because a browser hashes exactly the text between the tags. The
 * functions keep no state between calls.
 */
#include "tools/embed_assets/embed.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace qm::tools {

namespace {

// The length stays the same, so a position found in the lowered text is also right in the
// original. The lambda takes unsigned char because tolower is undefined for negative values.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The leading dot keeps similar endings apart: "a.mjs" does not end in ".js", nor "a.woff2" in
// ".woff". The order of the rows therefore does not matter.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> media_types{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain"},
}};

bool is_attribute_name_end(char c) {
  return c == '=' || c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c));
}

// Whether the opening tag's attributes (the text between "<script" and ">") name src.
bool has_src(std::string_view attributes) {
  const auto text = lower(attributes);
  // Finding "src" is not enough, as longer names contain it. Whitespace or the start must come
  // before it and the end of a name after it, so data-src and srcset do not count, while SRC =
  // "a.js" does.
  for (std::size_t at = text.find("src"); at != std::string::npos; at = text.find("src", at + 1)) {
    const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
    const bool ends = at + 3 == text.size() || is_attribute_name_end(text[at + 3]);
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

std::string_view mime_of(std::string_view file_name) {
  const auto name = lower(file_name);
  for (const auto& [extension, type] : media_types)
    if (name.ends_with(extension)) return type;
  return "application/octet-stream";
}

std::expected<std::string, std::string> brotli_compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  // Goes in as the room available and comes back as the bytes written, to which the worst-case
  // buffer is then cut.
  std::size_t written = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &written,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return std::unexpected(std::string("the Brotli encoder failed"));
  out.resize(written);
  return out;
}

std::string script_hash(std::string_view bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  // Base64 of the 32 digest bytes takes 4 * 11 = 44 characters, plus the NUL that EVP_EncodeBlock
  // writes but leaves out of its returned length.
  std::array<unsigned char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> encoded{};
  const int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest.size()));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length)) +
         "'";
}

std::vector<std::string> inline_scripts(std::string_view html) {
  const auto text = lower(html);
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = text.find("<script", at)) != std::string::npos) {
    const auto name_end = at + 7;
    // A longer name such as "<scripts" is another element. At the end of the text there is no next
    // character; the search for ">" then fails and ends the loop.
    if (name_end < text.size() && !is_attribute_name_end(text[name_end])) {
      at = name_end;
      continue;
    }
    const auto tag_end = text.find('>', name_end);
    if (tag_end == std::string::npos) break;
    const auto close = text.find("</script", tag_end + 1);
    // A script that is never closed runs to the end of the page.
    const auto body_end = close == std::string::npos ? text.size() : close;
    // In "<script>a()</script>" the tag ends at 7 and the body at 11, so 11 - 7 - 1 = 3 characters
    // are taken from 8, "a()". The cut is made in html, not in the lowered copy, whose hash would
    // differ.
    if (!has_src(html.substr(name_end, tag_end - name_end)))
      out.emplace_back(html.substr(tag_end + 1, body_end - tag_end - 1));
    // Going on from the end of the body keeps a "<script" inside the script's own text from being
    // taken for a tag.
    at = body_end;
  }
  return out;
}

}  // namespace qm::tools
