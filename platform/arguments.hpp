#pragma once
// A program's command-line words as UTF-8.
#include <string>
#include <vector>

namespace qm::platform {

// The words after the program's name: argv itself on Linux; on Windows the wide command line's,
// since argv holds them in the ANSI code page (argv only when that cannot be had).
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace qm::platform
