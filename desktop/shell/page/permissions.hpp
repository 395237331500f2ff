#pragma once
// The shell's own operations that a page may ask for, and the per-window grant that allows them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::desktop::shell {

// The window operations the shell performs for a page.
enum class WindowOperation : std::uint8_t {
  minimize,
  toggle_maximize,
  internal_toggle_maximize,
  close,
  start_dragging
};

std::optional<WindowOperation> performable_operation(std::string_view name);

// "core:window:allow-" + the operation's name in kebab case, for every window operation the shell
// knows (also those it never grants, such as set_size); none for a name it does not know.
std::optional<std::string> window_permission(std::string_view operation);

// The resolved permissions of one window.
struct WindowGrant {
  std::string window;  // the window's label
  std::vector<std::string> permissions;

  bool allows(std::string_view permission) const;
};

// Window "main": the default set's window entries (the internal maximize toggle of a drag region's
// double press) and minimize, toggle maximize, close and start dragging.
WindowGrant main_window_grant(std::string_view label);

}  // namespace qm::desktop::shell
