/*
 * Maps the names of window operations to permissions and to the operations that can be carried
 * out, and holds the grant a window's permissions are checked against. A name passes three
 * separate tests: the catalogue knows it, the grant allows its permission, and the performable
 * table has a value for it. All the tables are constant.
 */
#include "desktop/shell/page/permissions.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace qm::desktop::shell {

namespace {

constexpr std::array<std::pair<std::string_view, WindowOperation>, 5> performable{{
    {"minimize", WindowOperation::minimize},
    {"toggle_maximize", WindowOperation::toggle_maximize},
    {"internal_toggle_maximize", WindowOperation::internal_toggle_maximize},
    {"close", WindowOperation::close},
    {"start_dragging", WindowOperation::start_dragging},
}};

// Every window operation the shell's catalogue names; only the granted ones are ever performed.
constexpr std::array<std::string_view, 13> catalogue{
    "minimize",   "unminimize",   "maximize",  "unmaximize", "toggle_maximize", "internal_toggle_maximize",
    "close",      "start_dragging", "set_size", "set_position", "set_title",    "hide",
    "show",
};

}  // namespace

// A catalogued name such as "set_size" can still give none here.
std::optional<WindowOperation> performable_operation(std::string_view name) {
  const auto found = std::ranges::find(performable, name, &std::pair<std::string_view, WindowOperation>::first);
  if (found == performable.end()) return std::nullopt;
  return found->second;
}

// "set_size" gives "core:window:allow-set-size"; a name outside the catalogue gets no permission
// text at all.
std::optional<std::string> window_permission(std::string_view operation) {
  if (std::ranges::find(catalogue, operation) == catalogue.end()) return std::nullopt;
  std::string permission = "core:window:allow-";
  for (const char c : operation) permission += c == '_' ? '-' : c;
  return permission;
}

// Whole strings are compared, without wildcards; an empty list allows nothing.
bool WindowGrant::allows(std::string_view permission) const {
  return std::ranges::find(permissions, permission) != permissions.end();
}

// The label is only stored and does not change the list. These texts must match what
// window_permission builds, hyphens included, or the operation is refused.
WindowGrant main_window_grant(std::string_view label) {
  return WindowGrant{
      std::string(label),
      {"core:window:allow-internal-toggle-maximize", "core:window:allow-minimize", "core:window:allow-toggle-maximize",
       "core:window:allow-close", "core:window:allow-start-dragging"}};
}

}  // namespace qm::desktop::shell
