/*
 * Decides which texts of a manifest may be used: file paths, the server host, download URLs,
 * digests and the loader. The checks keep no state; those that produce a value return it or an
 * error, the others answer yes or no.
 */
#include "core/modpack/manifest/rules.hpp"

#include <fmt/format.h>

#include <array>

#include "core/net/url.hpp"
#include "core/paths.hpp"
#include "core/text/utf8.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace {

bool is_plain_segment(std::string_view segment) { return !segment.empty() && segment != "." && segment != ".."; }

// Upper-case letters are not accepted, so a host must already be written in lower case.
bool is_host_character(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

bool is_valid_label(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    if (!is_host_character(c)) return false;
  }
  return true;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::expected<std::string, CoreError> required_version(const ManifestLoader& loader) {
  if (!loader.version || text::trim_whitespace(*loader.version).empty()) {
    return std::unexpected(err::ManifestRejected{"loader version missing"});
  }
  // Trimming only decides whether the version is blank; the text is returned with its spaces kept.
  return *loader.version;
}

template <class Variant>
std::expected<Loader, CoreError> versioned(const ManifestLoader& loader) {
  auto version = required_version(loader);
  if (!version) return std::unexpected(std::move(version).error());
  return Loader(Variant{std::move(*version)});
}

}  // namespace

std::expected<std::filesystem::path, CoreError> safe_relative_path(std::string_view path) {
  const auto unsafe = [path] { return std::unexpected(CoreError(err::ManifestRejected{fmt::format("unsafe path: {}", path)})); };
  // Windows reads a backslash as a separator and a colon as part of a drive name, so both are
  // refused before the text is split at "/".
  if (path.empty() || path.find_first_of("\\:") != std::string_view::npos || path.front() == '/') return unsafe();
  std::filesystem::path relative;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!check_path_component(segment) || !is_portable_name(segment)) return unsafe();
    relative /= platform::utf8_path(segment);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // The joined path is checked again as the file system library splits it, since its idea of a
  // root or a segment may differ from the split at "/" above.
  for (const auto& part : relative) {
    if (part.has_root_path() || !is_plain_segment(platform::path_utf8(part))) return unsafe();
  }
  return relative;
}

bool is_valid_server_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    // An empty label fails, so "a..b", ".a" and "a." are all refused.
    if (!is_valid_label(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
      return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool is_allowed_file_url(std::string_view url) {
  // Read as the transfer reads it, so that a user name in front cannot pass for the host.
  const auto parts = net::parse_url(url);
  if (parts && parts->user_info) return false;
  if (url.starts_with("https://")) return true;
  constexpr std::string_view scheme = "http://";
  if (!url.starts_with(scheme) || !parts) return false;
  for (std::string_view host : std::array<std::string_view, 2>{"localhost", "127.0.0.1"}) {
    const std::string_view rest = url.substr(scheme.size());
    if (!rest.starts_with(host) || parts->host != host) continue;
    const std::string_view after = rest.substr(host.size());
    if (after.empty() || after.front() == ':' || after.front() == '/') return true;
  }
  return false;
}

// Either letter case is accepted; the installer lowers the digest before it compares or records
// it.
bool is_sha256_hex(std::string_view digest) {
  if (digest.size() != 64) return false;
  for (char c : digest) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

// Kinds are matched exactly, so "Fabric" is unsupported. Vanilla ignores a version, while the
// other kinds are refused without one.
std::expected<Loader, CoreError> loader_from_manifest(const ManifestLoader& loader) {
  if (loader.kind == "vanilla") return Loader(loader::Vanilla{});
  if (loader.kind == "fabric") return versioned<loader::Fabric>(loader);
  if (loader.kind == "quilt") return versioned<loader::Quilt>(loader);
  if (loader.kind == "neoforge") return versioned<loader::NeoForge>(loader);
  if (loader.kind == "forge") return versioned<loader::Forge>(loader);
  return std::unexpected(err::UnsupportedLoader{loader.kind});
}

}  // namespace qm::core
