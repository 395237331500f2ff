#pragma once
// The system's own errors where Linux and Windows name one failure differently.
#include <system_error>

namespace qm::test {

// Opening a folder as a file to write: EISDIR on Linux; Windows refuses it as access denied (5).
inline std::error_code folder_opened_as_file() {
#if defined(_WIN32)
  return {5, std::system_category()};
#else
  return std::make_error_code(std::errc::is_a_directory);
#endif
}

// Starting a file that is no program: ENOEXEC on Linux, ERROR_BAD_EXE_FORMAT (193) on Windows.
inline std::error_code not_a_program() {
#if defined(_WIN32)
  return {193, std::system_category()};
#else
  return std::make_error_code(std::errc::executable_format_error);
#endif
}

}  // namespace qm::test
