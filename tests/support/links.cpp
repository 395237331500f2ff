/*
 * Makes symbolic links to files and folders and tells whether a path is one, through the Win32
 * calls on Windows and std::filesystem elsewhere. A refused link ends in give_up(), which names
 * the link and aborts the test binary.
 */
#include "tests/support/links.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/fs.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qm::test {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void give_up(const fs::path& link, const std::error_code& error) {
  std::fprintf(stderr, "cannot make the link %s: %s\n", core::path_text(link).c_str(), error.message().c_str());
  std::abort();
}

#if defined(_WIN32)
void make_link(const fs::path& target, const fs::path& link, DWORD kind) {
  // The extra flag lets a user without administrator rights make links when Windows is in
  // developer mode.
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    give_up(link, std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
  }
}
#endif

}  // namespace

void make_file_link(const fs::path& target, const fs::path& link) {
#if defined(_WIN32)
  make_link(target, link, 0);
#else
  std::error_code error;
  fs::create_symlink(target, link, error);
  if (error) give_up(link, error);
#endif
}

void make_folder_link(const fs::path& target, const fs::path& link) {
#if defined(_WIN32)
  // Windows records in the link itself whether it names a folder, so the kind must be given here.
  make_link(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY);
#else
  std::error_code error;
  fs::create_directory_symlink(target, link, error);
  if (error) give_up(link, error);
#endif
}

bool is_link(const fs::path& path) {
#if defined(_WIN32)
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // The failure value has all bits set and would pass the mask, so it is ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  std::error_code error;
  return fs::is_symlink(path, error);
#endif
}

}  // namespace qm::test
