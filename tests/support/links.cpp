#include "tests/support/links.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/fs.hpp"
#include "platform/file.hpp"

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
bool make_link(const fs::path& target, const fs::path& link, DWORD kind) {
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    give_up(link, std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
  }
  // Looked for straight through the system, so that tests of the platform's own look hold to it.
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
#endif

}  // namespace

bool make_file_link(const fs::path& target, const fs::path& link) {
#if defined(_WIN32)
  return make_link(target, link, 0);
#else
  std::error_code error;
  fs::create_symlink(target, link, error);
  if (error) give_up(link, error);
  return true;
#endif
}

bool make_folder_link(const fs::path& target, const fs::path& link) {
#if defined(_WIN32)
  return make_link(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY);
#else
  std::error_code error;
  fs::create_directory_symlink(target, link, error);
  if (error) give_up(link, error);
  return true;
#endif
}

bool is_link(const fs::path& path) { return platform::entry_kind(path) == platform::EntryKind::link; }

}  // namespace qm::test
