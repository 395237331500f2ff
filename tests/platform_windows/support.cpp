/*
 * Gives the Windows tests their child program, their conversions between UTF-8 and wide text, and
 * scratch folders. child_command builds on child_program, and ScratchFolder on from_utf8. Helpers
 * that cannot deliver a usable value abort the whole test program, since they have no way to
 * report an error to their caller.
 */
#include "tests/platform_windows/support.hpp"

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/folders.hpp"
#include "platform/windows/wide.hpp"

namespace qm::test {

std::filesystem::path child_program() {
  const auto self = platform::executable_path();
  if (!self) std::abort();
  return self->parent_path() / QM_WINDOWS_CHILD;
}

platform::Command child_command(std::vector<std::string> mode_and_operands) {
  return {.program = child_program(),
          .args = std::move(mode_and_operands),
          .in = platform::StreamMode::null,
          .out = platform::StreamMode::pipe,
          .err = platform::StreamMode::pipe};
}

// Each NUL closes one part, so "a\0\0" gives "a" and an empty text. Bytes after the last NUL are
// dropped.
std::vector<std::string> split_at_nul(const std::string& bytes) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (auto end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
    parts.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string utf8(const std::filesystem::path& path) { return platform::narrow(path.native()); }

std::filesystem::path from_utf8(std::string_view text) {
  const auto wide = platform::widen(text);
  if (!wide) std::abort();
  return std::filesystem::path(*wide);
}

std::string env_value(const wchar_t* name) {
  wchar_t value[32768];
  // The returned size leaves out the closing NUL and is 0 for an unset variable, which gives an
  // empty text.
  const DWORD size = ::GetEnvironmentVariableW(name, value, 32768);
  return platform::narrow(std::wstring_view(value, size));
}

ScratchFolder::ScratchFolder() {
  static std::atomic<int> made{0};
  // The process id separates test programs running at once, and the counter separates folders
  // within one program.
  const auto name = "qm Ünïcødé Пользователь " + std::to_string(::GetCurrentProcessId()) + "-" +
                    std::to_string(made++);
  path_ = std::filesystem::temp_directory_path() / from_utf8(name);
  std::error_code error;
  std::filesystem::create_directories(path_, error);
  if (error) std::abort();
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The overload with an error code keeps a file still in use from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qm::test
