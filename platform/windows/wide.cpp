/*
 * Converts between UTF-8 and UTF-16 by calling the system converter twice, once to measure the
 * result and once to fill a string of that size. Both widening functions go through to_wide and
 * differ in their flags: the strict one gets nullopt for malformed input, the lossy one has it
 * replaced.
 */
#include "platform/windows/wide.hpp"

#include <windows.h>

namespace qm::platform {

namespace {

std::optional<std::wstring> to_wide(std::string_view text, DWORD flags) {
  // The system call fails on a zero length, so empty text is answered here and stays distinct from
  // a failure.
  if (text.empty()) return std::wstring();
  const int size =
      ::MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

}  // namespace

std::optional<std::wstring> widen(std::string_view text) { return to_wide(text, MB_ERR_INVALID_CHARS); }

std::wstring widen_lossy(std::string_view text) { return to_wide(text, 0).value_or(std::wstring()); }

std::string narrow(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
  return bytes;
}

}  // namespace qm::platform
