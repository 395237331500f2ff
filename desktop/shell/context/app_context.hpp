#pragma once
// The compiled-in description of the application that the shell is built from: identity, the one
// window "main", the page's security policy and grant, the self-update settings, the icons and the
// embedded UI. Built once at start-up and read-only afterwards.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/shell/page/assets.hpp"
#include "desktop/shell/page/permissions.hpp"

namespace qm::desktop::shell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty: none
  std::string build;        // empty: none

  bool operator==(const SemanticVersion&) const = default;
};

// "major.minor.patch", numbers without leading zeros, then optionally "-" pre-release and "+" build
// identifiers (dot-separated runs of letters, digits and "-").
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct WindowSettings {
  std::string label;
  std::string url;  // the entry page, relative to the application's origin
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool center = true;
  bool decorations = true;
  bool resizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool incognito = false;  // false: the page's storage is kept between runs
  bool devtools = false;
  // Painted by the window and the view until the page paints: the theme's background, never white.
  std::string background_color;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file, one line
  std::string windows_install_mode;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

// Straight RGBA pixels, four bytes a pixel, rows without padding.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppContext {
  std::string identifier;
  std::string product_name;
  std::string version;  // the package version as text
  WindowSettings main_window;
  std::string content_security_policy;
  std::vector<std::string> bundle_icons;
  UpdaterSettings updater;
  AssetTable assets;
  std::optional<WindowIcon> default_icon;  // none: the icon could not be loaded (logged)
  PackageInfo package;
  std::vector<WindowGrant> grants;

  const WindowGrant* grant_of(std::string_view window) const;
};

struct ContextError {
  std::string message;
};

// Fails only when the package version is no semantic version; an icon that does not load is a
// warning and leaves the context without a default window icon.
std::expected<AppContext, ContextError> build_app_context(AssetTable assets, std::string_view icon_png);

// The PNG of the default window icon, embedded at build time.
std::string_view embedded_window_icon();

}  // namespace qm::desktop::shell
