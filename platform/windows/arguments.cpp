/*
 * Takes the arguments from the process's UTF-16 command line and returns them as UTF-8, without
 * the program name.
 */
#include "platform/arguments.hpp"

#include <windows.h>

#include <shellapi.h>

#include "platform/windows/wide.hpp"

namespace qm::platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // The argc test keeps argv + 1 from passing argv + argc when argc is 0.
  if (words == nullptr) return argc <= 1 ? std::vector<std::string>() : std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(narrow(words[i]));
  ::LocalFree(words);
  return out;
}

}  // namespace qm::platform
