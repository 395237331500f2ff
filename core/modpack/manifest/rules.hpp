#pragma once
// The checks a manifest's entries must pass before anything is downloaded or written, and the
// instance loader a manifest's loader becomes.
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"
#include "core/instances/loader.hpp"
#include "core/modpack/manifest/manifest.hpp"

namespace qm::core {

// A relative path of plain names that cannot leave the folder it is joined to and that every
// system writes as named. ManifestRejected "unsafe path: {path}" for an empty path, a "\" or ":"
// anywhere, a leading "/", an empty, "." or ".." segment, a NUL byte, or a segment that is not
// is_portable_name (a Windows device name, a "." or " " at the end, a character Windows refuses).
std::expected<std::filesystem::path, CoreError> safe_relative_path(std::string_view path);

// 1 to 253 bytes of "."-separated labels, each 1 to 63 of "-", 0-9, a-z, not starting or ending
// with "-".
bool is_valid_server_host(std::string_view host);

// "https://", or plain "http://" to this machine: "localhost" or "127.0.0.1" followed by ":",
// "/" or the end, so that a host merely starting with those names is refused. An address with a
// user name or password is refused, whatever its host.
bool is_allowed_file_url(std::string_view url);

// Exactly 64 hex digits, either case.
bool is_sha256_hex(std::string_view digest);

// "vanilla", "fabric", "quilt", "neoforge", "forge", compared exactly; any other kind is
// UnsupportedLoader. Every kind but vanilla needs a version that is not blank, copied unchanged.
std::expected<Loader, CoreError> loader_from_manifest(const ManifestLoader& loader);

}  // namespace qm::core
