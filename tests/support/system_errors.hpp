#pragma once
// The system's own errors where Linux and Windows name one failure differently.
#include <system_error>

namespace qm::test {

// The Windows system's code on Windows, the POSIX one elsewhere.
inline std::error_code named_by_system([[maybe_unused]] int windows_code, [[maybe_unused]] std::errc posix) {
#if defined(_WIN32)
  return {windows_code, std::system_category()};
#else
  return std::make_error_code(posix);
#endif
}

// Opening a folder as a file to write: EISDIR on Linux; Windows refuses it as access denied (5).
inline std::error_code folder_opened_as_file() { return named_by_system(5, std::errc::is_a_directory); }

// Starting a file that is no program: ENOEXEC on Linux, ERROR_BAD_EXE_FORMAT (193) on Windows.
inline std::error_code not_a_program() { return named_by_system(193, std::errc::executable_format_error); }

// Renaming into a folder that does not exist: ENOENT on Linux, ERROR_PATH_NOT_FOUND (3) on Windows.
inline std::error_code missing_folder_on_the_way() { return named_by_system(3, std::errc::no_such_file_or_directory); }

}  // namespace qm::test
