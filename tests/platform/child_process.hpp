#pragma once
// Helpers of the platform tests: the test child, and what this process has left running.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/process/process.hpp"

namespace qm::test {

// The test child in `mode`, standard output and error piped, standard input null.
platform::Command child_command(std::vector<std::string> mode_and_operands);

// Texts each ended by a NUL byte, as the child's "args" mode writes them.
std::vector<std::string> split_at_nul(const std::string& bytes);

// Processes whose parent is this one, zombies included.
std::vector<pid_t> children_of_this_process();

// Asks `done` until it holds, for at most a generous ten seconds.
bool eventually(const std::function<bool()>& done);

}  // namespace qm::test
