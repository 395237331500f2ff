#pragma once
// Programs of the build that tests hand to the launcher to start.
#include <string>

namespace qm::test {

// The environment variable naming the file that the recording program writes.
inline constexpr const char* record_variable = "QM_TEST_RECORD";

// The bytes of a program of this system (a shell script on Linux, programs/record_arguments.c on
// Windows) that writes the count of its arguments, then each in brackets, one a line, to the file
// that record_variable names, through a temporary file renamed over it.
const std::string& recording_program();

}  // namespace qm::test
