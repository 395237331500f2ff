/*
 * Walks an unpacked folder and resolves each symbolic link by hand, name by name, to learn whether
 * its path ever climbs above the folder. The resolution is done on names relative to the folder,
 * with the disk asked at each step whether the name is itself a link. It has to run after
 * unpacking, when the links exist.
 */
#include "core/archive/link_scan.hpp"

#include <fmt/format.h>

#include <deque>
#include <system_error>
#include <vector>

namespace qm::core {

namespace fs = std::filesystem;

namespace {

// Linux gives up after 40 links in one lookup; a longer chain is refused rather than guessed at.
constexpr int max_link_hops = 40;

std::string link_leaves(const fs::path& link, const fs::path& target) {
  return fmt::format("link \"{}\" to \"{}\" does not resolve inside the unpack folder", link.generic_string(),
                     target.generic_string());
}

fs::path below(const fs::path& folder, const std::vector<fs::path>& names) {
  fs::path path = folder;
  for (const auto& name : names) path /= name;
  return path;
}

// Walks the names as the system would: a link met on the way is replaced by its target's names.
std::expected<bool, CoreError> resolves_inside(const fs::path& folder, const fs::path& link) {
  // `resolved` is the position reached so far below the folder and `pending` the names still to
  // walk; an empty `resolved` is the folder itself.
  std::vector<fs::path> resolved;
  std::deque<fs::path> pending(link.begin(), link.end());
  int hops = 0;
  while (!pending.empty()) {
    const fs::path name = std::move(pending.front());
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // Going up from the folder itself is an escape, even if later names would lead back in.
      if (resolved.empty()) return false;
      resolved.pop_back();
      continue;
    }
    resolved.push_back(name);
    const fs::path here = below(folder, resolved);
    std::error_code ec;
    // A name that does not exist is not a link, so a dangling target is judged by its names alone.
    if (!fs::is_symlink(fs::symlink_status(here, ec))) continue;
    // Also ends cycles: a link to itself is refused at the 41st hop.
    if (++hops > max_link_hops) return false;
    const fs::path target = fs::read_symlink(here, ec);
    if (ec) return std::unexpected(io_error(here, ec));
    if (target.empty() || target.has_root_path()) return false;
    // The target counts from the link's parent, so the link's own name goes first. For a/l with
    // target ../b, `resolved` drops from a, l to a; then ".." empties it and b is added, giving b
    // inside the folder.
    resolved.pop_back();
    pending.insert(pending.begin(), target.begin(), target.end());
  }
  return true;
}

std::expected<void, CoreError> check_entry(const fs::directory_entry& entry, const fs::path& folder,
                                           const fs::path& archive) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return {};
  const fs::path link = entry.path().lexically_relative(folder);
  auto inside = resolves_inside(folder, link);
  if (!inside) return std::unexpected(std::move(inside).error());
  if (*inside) return {};
  return std::unexpected(err::BadArchive{archive, link_leaves(link, fs::read_symlink(entry.path(), ec))});
}

}  // namespace

std::expected<void, CoreError> check_links_stay_inside(const fs::path& folder, const fs::path& archive) {
  std::error_code ec;
  // By default the iterator does not descend into linked directories, so the walk itself stays in
  // the folder.
  fs::recursive_directory_iterator it(folder, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (auto checked = check_entry(*it, folder, archive); !checked) return checked;
  }
  // A failed step ends the loop through `ec`, so this check tells a broken walk from a finished
  // one.
  if (ec) return std::unexpected(io_error(folder, ec));
  return {};
}

}  // namespace qm::core
