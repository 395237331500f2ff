#include "core/java/archive.hpp"

#include <system_error>
#include <vector>

#include "core/archive/extract.hpp"
#include "core/archive/link_scan.hpp"
#include "platform/file.hpp"

namespace qm::core {

namespace fs = std::filesystem;

namespace {

using Step = std::expected<void, CoreError>;

// Removes whatever is at the path, a link only as a link; a path that cannot even be looked up
// counts as empty.
Step remove_if_present(const fs::path& path) {
  const auto kind = platform::entry_kind(path);
  if (!kind || *kind == platform::EntryKind::none) return {};
  if (const auto error = platform::remove_tree(path)) return std::unexpected(io_error(path, error));
  return {};
}

Step prepare_work_dir(const fs::path& work) {
  if (auto removed = remove_if_present(work); !removed) return removed;
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return std::unexpected(io_error(work, ec));
  return {};
}

// The single top folder of the archive, or the work folder when the top level holds anything else.
std::expected<fs::path, CoreError> runtime_root(const fs::path& work) {
  std::error_code ec;
  fs::directory_iterator it(work, ec);
  if (ec) return std::unexpected(io_error(work, ec));
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) entries.push_back(it->path());
  if (ec) return std::unexpected(io_error(work, ec));
  // A link as the only entry stays a link inside the runtime: renamed into place, it would point
  // the whole runtime elsewhere.
  if (entries.size() == 1 && fs::symlink_status(entries.front(), ec).type() == fs::file_type::directory) {
    return entries.front();
  }
  return work;
}

Step move_into_place(const fs::path& root, const fs::path& destination) {
  if (auto removed = remove_if_present(destination); !removed) return removed;
  std::error_code ec;
  fs::rename(root, destination, ec);
  if (ec) return std::unexpected(io_error(destination, ec));
  return {};
}

// The runtime folder is checked where it will stand: its links are judged against the folder that
// becomes the destination, not against the work folder around it.
Step unpack_into(const fs::path& archive, const fs::path& work, const fs::path& destination, ArchiveKind kind,
                 LinkEntries links) {
  if (auto extracted = extract_archive(archive, work, kind, links); !extracted) return extracted;
  const auto root = runtime_root(work);
  if (!root) return std::unexpected(root.error());
  if (auto links = check_links_stay_inside(*root, archive); !links) return links;
  return move_into_place(*root, destination);
}

}  // namespace

fs::path unpack_work_dir(const fs::path& destination) {
  fs::path work = destination;
  work.replace_extension("unpack");
  return work;
}

std::expected<void, CoreError> unpack_runtime_archive(const fs::path& archive,
                                                      const fs::path& destination,
                                                      ArchiveKind kind, const platform::Platform& platform) {
  const fs::path work = unpack_work_dir(destination);
  if (auto prepared = prepare_work_dir(work); !prepared) return prepared;
  const auto links = platform::runtime_archive_links_allowed(platform) ? LinkEntries::checked : LinkEntries::refused;
  auto unpacked = unpack_into(archive, work, destination, kind, links);
  if (auto removed = remove_if_present(work); !removed && unpacked) return removed;
  return unpacked;
}

}  // namespace qm::core
