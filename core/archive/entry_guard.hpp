#pragma once
// Decides which archive entries may be written below an unpack folder: no absolute path, no ".."
// step, no link whose target leaves the folder, and nothing written or linked through a symbolic
// link that the archive itself made (its real target could differ from its lexical one).
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm::core {

// An entry path as its names below the unpack folder; empty for the folder itself ("./").
using EntryPath = std::vector<std::string>;

// Splits on "/" and "\" and drops empty and "." names. Refuses an absolute path (leading separator
// or a drive such as "C:") and any ".." name; the error is the reason.
std::expected<EntryPath, std::string> parse_entry_path(std::string_view path);

struct HardLink {
  EntryPath path;
  EntryPath target;
};

class EntryGuard {
 public:
  // A plain file or folder entry.
  std::expected<EntryPath, std::string> admit_plain(std::string_view path) const;
  // A symbolic link; its target must stay below the folder, resolved from the link's own folder.
  std::expected<EntryPath, std::string> admit_symlink(std::string_view path,
                                                      std::string_view target);
  // A hard link; the target is another entry's path.
  std::expected<HardLink, std::string> admit_hardlink(std::string_view path,
                                                      std::string_view target) const;

 private:
  // Whether the path or one of its parents is a symbolic link made by this archive.
  bool passes_symlink(const EntryPath& path, std::size_t names) const;

  // Keys folded to ASCII lower case: Windows and macOS folders ignore case.
  std::set<std::string> symlinks_;
};

}  // namespace qm::core
