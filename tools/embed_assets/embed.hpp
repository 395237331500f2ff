#pragma once
// The build-time steps of embedding the UI: media types, Brotli, and the script hashes that the
// page's Content-Security-Policy allows.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace qm::tools {

// By extension, lower case; "application/octet-stream" for anything unknown.
std::string_view mime_of(std::string_view file_name);

// Brotli at its best quality; fails only when the encoder does.
std::expected<std::string, std::string> brotli_compress(std::string_view bytes);

// "'sha256-" + standard base64 of the SHA-256 of the bytes + "'".
std::string script_hash(std::string_view bytes);

// The text of every inline <script> of an HTML page (a script element without a src attribute),
// in document order.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace qm::tools
