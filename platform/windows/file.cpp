#include "platform/file.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace qm::platform {

namespace {

// The C runtime's open flags for an "x" mode, which msvcrt's fopen does not know.
int exclusive_flags(std::string_view mode) {
  int flags = _O_CREAT | _O_EXCL | _O_NOINHERIT;
  flags |= mode.find('+') != std::string_view::npos ? _O_RDWR : _O_WRONLY;
  flags |= mode.find('t') != std::string_view::npos ? _O_TEXT : _O_BINARY;
  return flags;
}

}  // namespace

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
  const std::string_view text(mode);
  std::wstring wide_mode;
  for (const char c : text) {
    if (c != 'x') wide_mode.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  if (text.find('x') == std::string_view::npos) return ::_wfopen(path.c_str(), wide_mode.c_str());
  if (text.empty() || text.front() != 'w') {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = ::_wopen(path.c_str(), exclusive_flags(text), _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = ::_wfdopen(fd, wide_mode.c_str());
  if (file == nullptr) {
    const int reason = errno;
    ::_close(fd);
    ::_wremove(path.c_str());
    errno = reason;
  }
  return file;
}

}  // namespace qm::platform
