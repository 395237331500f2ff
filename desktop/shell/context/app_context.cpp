/*
 * Fills in the application's description from constants and build settings, and parses the package
 * version by the semantic-version grammar. A bad version discards the whole context, while a bad
 * icon only leaves its field empty. The window's settings must be set before the grant, which is
 * made for their label and later looked up by grant_of.
 */
#include "desktop/shell/context/app_context.hpp"

#include <algorithm>
#include <charconv>

#include "core/log/log.hpp"
#include "desktop/shell/context/icon.hpp"
#include "qm/build_settings.hpp"

namespace qm::desktop::shell {

namespace {

constexpr std::string_view log_target = "quillmarsh_launcher_lib::shell";
constexpr std::string_view package_version_text = build::package_version;

// The last source is the origin under which a Windows host answers the page's calls.
constexpr std::string_view security_policy =
    "default-src 'self'; img-src 'self' data: asset: https:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost";

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated, non-empty identifiers.
bool valid_identifiers(std::string_view text) {
  // An empty identifier shows as a dot at either end or two in a row, so "a..b" and "rc." fail
  // here.
  if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos)
    return false;
  return std::ranges::all_of(text, [](char c) { return c == '.' || is_identifier_char(c); });
}

// "0" passes and "01" does not. A number beyond 64 bits sets the error, and "3x" parses as 3 but
// stops short of the end, so both give nothing.
std::optional<std::uint64_t> version_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

WindowSettings main_window() {
  WindowSettings window;
  // caller_allowed compares this label with "main"; with another one, every call through the
  // message handler would be refused.
  window.label = "main";
  window.url = "index.html";
  window.title = "Quillmarsh";
  window.width = 1280;
  window.height = 800;
  window.min_width = 1024;
  window.min_height = 640;
  window.center = true;
  window.decorations = false;
  window.background_color = "#0b100e";
  return window;
}

std::optional<WindowIcon> default_window_icon(std::string_view png) {
  auto icon = decode_window_icon(png);
  if (icon) return std::move(*icon);
  log::warn(log_target, "failed to load the default window icon from the application icon resource: " + icon.error());
  return std::nullopt;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // Build identifiers come off first because they may hold a '-': "1.2.3-rc.1+a-b" gives build
  // "a-b", then pre-release "rc.1", and leaves "1.2.3".
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = text.substr(plus + 1);
    if (!valid_identifiers(version.build)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const auto minus = text.find('-'); minus != std::string_view::npos) {
    version.pre_release = text.substr(minus + 1);
    if (!valid_identifiers(version.pre_release)) return std::nullopt;
    text = text.substr(0, minus);
  }
  const auto first = text.find('.');
  // Without a first dot the second is npos as well, so one test refuses both "1" and "1.2".
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto major = version_number(text.substr(0, first));
  const auto minor = version_number(text.substr(first + 1, second - first - 1));
  const auto patch = version_number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

const WindowGrant* AppContext::grant_of(std::string_view window) const {
  // The name must match exactly. The pointer is into grants, so changing that vector can leave it
  // dangling; null means the window has no grant.
  const auto found = std::ranges::find(grants, window, &WindowGrant::window);
  return found == grants.end() ? nullptr : &*found;
}

std::expected<AppContext, ContextError> build_app_context(AssetTable assets, std::string_view icon_png) {
  AppContext context;
  context.identifier = "com.quillmarsh.launcher";
  context.product_name = "Quillmarsh";
  context.version = std::string(package_version_text);
  context.main_window = main_window();
  context.content_security_policy = std::string(security_policy);
  context.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                          "icons/icon.ico"};
  context.updater = UpdaterSettings{{build::update_endpoint}, build::update_pubkey, "passive"};
  context.assets = assets;
  context.default_icon = default_window_icon(icon_png);

  auto version = parse_semantic_version(package_version_text);
  if (!version)
    return std::unexpected(
        ContextError{fmt::format("the package version {} is no semantic version", package_version_text)});
  context.package = PackageInfo{"Quillmarsh",
                                std::move(*version),
                                {},
                                "Quillmarsh launcher's desktop application, a thin layer over the core library qm-core",
                                "quillmarsh-launcher"};
  context.grants = {main_window_grant(context.main_window.label)};
  return context;
}

}  // namespace qm::desktop::shell
