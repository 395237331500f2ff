/*
 * Checks entry paths purely as text, without touching the disk. Each path is split into names,
 * refused if it is absolute or holds "..", and compared with the symbolic links admitted so far.
 * Only admit_symlink adds to that set, so entries have to be passed in the order they are
 * unpacked: a link affects the entries after it.
 */
#include "core/archive/entry_guard.hpp"

#include <fmt/format.h>

namespace qm::core {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A colon counts only in the first name, so "C:x" and "C:\x" are absolute while "dir/a:b" is not.
bool is_absolute(std::string_view path) {
  if (!path.empty() && is_separator(path.front())) return true;
  const auto first = path.substr(0, path.find_first_of("/\\"));
  return first.find(':') != std::string_view::npos;
}

// Names of a relative path, "." and empty ones dropped, ".." kept for the caller to judge.
EntryPath split_names(std::string_view path) {
  EntryPath names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const auto name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

// Joins the first names of the path in lower case: "Lib/Sub/X" with two names gives "lib/sub".
std::string folded_key(const EntryPath& path, std::size_t names) {
  std::string key;
  for (std::size_t i = 0; i < names; ++i) {
    if (i > 0) key += '/';
    for (const char c : path[i])
      key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

std::string leaves(std::string_view path) {
  return fmt::format("entry \"{}\" would be written outside the unpack folder", path);
}

std::string link_leaves(std::string_view path, std::string_view target) {
  return fmt::format("link \"{}\" to \"{}\" points outside the unpack folder", path, target);
}

std::string through_link(std::string_view path) {
  return fmt::format("entry \"{}\" goes through a link of the archive", path);
}

}  // namespace

std::expected<EntryPath, std::string> parse_entry_path(std::string_view path) {
  if (is_absolute(path)) return std::unexpected(leaves(path));
  EntryPath names = split_names(path);
  for (const auto& name : names) {
    if (name == "..") return std::unexpected(leaves(path));
  }
  return names;
}

// Tests each leading part from the shortest up; for a/b/c with two names, "a" and then "a/b".
bool EntryGuard::passes_symlink(const EntryPath& path, std::size_t names) const {
  for (std::size_t n = 1; n <= names && n <= path.size(); ++n) {
    if (symlinks_.contains(folded_key(path, n))) return true;
  }
  return false;
}

std::expected<EntryPath, std::string> EntryGuard::admit_plain(std::string_view path) const {
  auto names = parse_entry_path(path);
  if (!names) return names;
  // The last name is left out, so just the parents are tested. An empty path has no last name, and
  // subtracting 0 keeps the unsigned size from wrapping.
  if (passes_symlink(*names, names->size() - (names->empty() ? 0 : 1))) {
    return std::unexpected(through_link(path));
  }
  return names;
}

std::expected<EntryPath, std::string> EntryGuard::admit_symlink(std::string_view path,
                                                                std::string_view target) {
  auto names = admit_plain(path);
  if (!names) return names;
  if (names->empty() || target.empty() || is_absolute(target)) {
    return std::unexpected(link_leaves(path, target));
  }
  // Resolution starts in the link's own folder: for a/b/l to "../c", [a, b] becomes [a] and then
  // [a, c]. A ".." with nothing left to drop would leave the unpack folder.
  EntryPath resolved(names->begin(), names->end() - 1);
  for (auto& step : split_names(target)) {
    if (step == "..") {
      if (resolved.empty()) return std::unexpected(link_leaves(path, target));
      resolved.pop_back();
      continue;
    }
    resolved.push_back(std::move(step));
    // Tested after every step, not once at the end, because a later ".." would remove the link's
    // name from the path and hide it.
    if (passes_symlink(resolved, resolved.size())) return std::unexpected(through_link(path));
  }
  // Reached only when every check has passed, so a refused link leaves no key behind.
  symlinks_.insert(folded_key(*names, names->size()));
  return names;
}

std::expected<HardLink, std::string> EntryGuard::admit_hardlink(std::string_view path,
                                                                std::string_view target) const {
  auto names = admit_plain(path);
  if (!names) return std::unexpected(std::move(names).error());
  auto linked = parse_entry_path(target);
  if (names->empty() || !linked || linked->empty()) {
    return std::unexpected(link_leaves(path, target));
  }
  // Unlike the entry's own path, the target is tested with its last name too, so a hard link to a
  // recorded symbolic link is refused.
  if (passes_symlink(*linked, linked->size())) return std::unexpected(through_link(path));
  return HardLink{std::move(*names), std::move(*linked)};
}

}  // namespace qm::core
