#pragma once
// Helpers of the Windows platform tests: the test child, UTF-8 views of wide paths, scratch folders.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.hpp"

namespace qm::test {

// The test child beside the test program, in `mode`, standard output and error piped and
// standard input null.
platform::Command child_command(std::vector<std::string> mode_and_operands);
std::filesystem::path child_program();

// Texts each ended by a NUL byte, as the child's "args" mode writes them.
std::vector<std::string> split_at_nul(const std::string& bytes);

std::string utf8(const std::filesystem::path& path);
std::filesystem::path from_utf8(std::string_view text);

// An environment variable as UTF-8; empty when unset.
std::string env_value(const wchar_t* name);

// A fresh folder below the system's temporary folder whose name holds letters outside ASCII and
// spaces, removed with everything in it on destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view utf8_name) const { return path_ / from_utf8(utf8_name); }

 private:
  std::filesystem::path path_;
};

}  // namespace qm::test
