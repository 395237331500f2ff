#include "platform/file.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::platform {

namespace {

struct OpenMode {
  DWORD access = 0;
  DWORD disposition = 0;
  int crt_flags = 0;
  std::wstring stream_mode;  // the mode for _wfdopen, without "x"
};

std::optional<OpenMode> open_mode(std::string_view mode) {
  if (mode.empty()) return std::nullopt;
  const bool plus = mode.find('+') != std::string_view::npos;
  const bool exclusive = mode.find('x') != std::string_view::npos;
  OpenMode out;
  switch (mode.front()) {
    case 'r':
      if (exclusive) return std::nullopt;
      out.access = GENERIC_READ | (plus ? GENERIC_WRITE : 0);
      out.disposition = OPEN_EXISTING;
      out.crt_flags = plus ? _O_RDWR : _O_RDONLY;
      break;
    case 'w':
      out.access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
      out.disposition = exclusive ? CREATE_NEW : CREATE_ALWAYS;
      out.crt_flags = plus ? _O_RDWR : _O_WRONLY;
      break;
    case 'a':
      if (exclusive) return std::nullopt;
      out.access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
      out.disposition = OPEN_ALWAYS;
      out.crt_flags = (plus ? _O_RDWR : _O_WRONLY) | _O_APPEND;
      break;
    default:
      return std::nullopt;
  }
  out.crt_flags |= mode.find('t') != std::string_view::npos ? _O_TEXT : _O_BINARY;
  for (const char c : mode) {
    if (c != 'x') out.stream_mode.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  return out;
}

// Leaves the system's code where last_file_error() looks and its errno beside it, as the C library
// does for its own failures.
void keep_system_error(DWORD code) {
  const auto condition = std::error_code(static_cast<int>(code), std::system_category()).default_error_condition();
  _doserrno = code;
  errno = condition.category() == std::generic_category() ? condition.value() : EIO;
}

std::error_code system_error(DWORD code) { return {static_cast<int>(code), std::system_category()}; }

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Removes the link itself, whatever it names and whether or not that exists.
std::error_code remove_link(const std::filesystem::path& link) {
  if (::DeleteFileW(link.c_str())) return {};
  const DWORD code = ::GetLastError();
  // A link to a folder is a folder entry of its own, removed as one.
  if (is_folder(link)) return ::RemoveDirectoryW(link.c_str()) ? std::error_code() : system_error(::GetLastError());
  return system_error(code);
}

}  // namespace

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
  const auto parsed = open_mode(mode);
  if (!parsed) {
    _doserrno = 0;
    errno = EINVAL;
    return nullptr;
  }
  // Not inherited: a started game must not hold our files open.
  const HANDLE handle = ::CreateFileW(path.c_str(), parsed->access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, parsed->disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    keep_system_error(::GetLastError());
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), parsed->crt_flags);
  if (fd < 0) {
    const int reason = errno;
    ::CloseHandle(handle);
    errno = reason;
    return nullptr;
  }
  std::FILE* file = ::_wfdopen(fd, parsed->stream_mode.c_str());
  if (file == nullptr) {
    const int reason = errno;
    ::_close(fd);
    if (parsed->disposition == CREATE_NEW) ::DeleteFileW(path.c_str());
    errno = reason;
  }
  return file;
}

void clear_file_error() {
  errno = 0;
  _doserrno = 0;
}

std::error_code last_file_error() {
  if (_doserrno != 0) return system_error(static_cast<DWORD>(_doserrno));
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

std::error_code flush_to_disk(std::FILE* file) {
  clear_file_error();
  if (std::fflush(file) != 0) return last_file_error();
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return std::make_error_code(std::errc::bad_file_descriptor);
  if (!::FlushFileBuffers(handle)) return system_error(::GetLastError());
  return {};
}

std::error_code flush_folder(const std::filesystem::path&) { return {}; }

std::expected<EntryKind, std::error_code> entry_kind(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return EntryKind::none;
    return std::unexpected(system_error(code));
  }
  ::FindClose(search);
  // Other reparse points (cloud placeholders, deduplicated files) are the files and folders they stand for.
  const bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (reparse && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
    return EntryKind::link;
  }
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder : EntryKind::file;
}


std::error_code remove_tree(const std::filesystem::path& path) {
  // Walked by hand: the library's remove_all would follow a link (a junction to another drive's
  // saves, say) and empty what it names.
  const auto kind = entry_kind(path);
  if (!kind) return kind.error();
  if (*kind == EntryKind::none) return {};
  if (*kind == EntryKind::link) return remove_link(path);
  if (*kind == EntryKind::file) return ::DeleteFileW(path.c_str()) ? std::error_code() : system_error(::GetLastError());
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((path / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return system_error(::GetLastError());
  std::error_code error;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    error = remove_tree(path / std::wstring(name));
  } while (!error && ::FindNextFileW(search, &found));
  if (!error && ::GetLastError() != ERROR_NO_MORE_FILES) error = system_error(::GetLastError());
  ::FindClose(search);
  if (error) return error;
  return ::RemoveDirectoryW(path.c_str()) ? std::error_code() : system_error(::GetLastError());
}

std::error_code replace_path(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A reader or a virus scanner holding `to` blocks the rename while it has it open, so it is tried
  // again often, for about a second; a folder never gives way.
  constexpr auto patience = std::chrono::seconds(1);
  const auto start = std::chrono::steady_clock::now();
  DWORD pause_ms = 1;
  for (;;) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD code = ::GetLastError();
    const bool held = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
    if (!held || std::chrono::steady_clock::now() - start >= patience || is_folder(to)) return system_error(code);
    ::Sleep(pause_ms);
    pause_ms = std::min<DWORD>(pause_ms * 2, 16);
  }
}

}  // namespace qm::platform
