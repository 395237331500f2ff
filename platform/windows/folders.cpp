/*
 * Asks Windows for the user's folders and for the path of the running program. A folder the system
 * cannot give is an absent value without a reason, whereas executable_path returns the system's
 * error.
 */
#include "platform/folders.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace qm::platform {

namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  std::optional<std::filesystem::path> folder;
  // The path copies the text, so it outlives the buffer freed next.
  if (SUCCEEDED(result) && raw != nullptr) folder = std::filesystem::path(raw);
  ::CoTaskMemFree(raw);  // owed even when the call failed
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> home_dir() { return known_folder(FOLDERID_Profile); }

std::optional<std::filesystem::path> roaming_data_dir() {
  return known_folder(FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> local_data_dir() {
  return known_folder(FOLDERID_LocalAppData);
}

std::expected<std::filesystem::path, std::error_code> executable_path() {
  // Long paths may exceed MAX_PATH; the call truncates silently and says so only by filling it.
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD size =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) {
      return std::unexpected(
          std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
    }
    // The size leaves out the terminator, so a result that fits is smaller than the buffer; a cut
    // one equals it, as 260 for a buffer of 260.
    if (size < buffer.size()) {
      buffer.resize(size);
      return std::filesystem::path(buffer);
    }
    // Doubling from 260 reaches 33280 at the eighth try, which is the last.
    if (buffer.size() >= 32768) {
      return std::unexpected(std::make_error_code(std::errc::filename_too_long));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace qm::platform
