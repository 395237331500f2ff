/*
 * Starts the test child and inspects what it leaves behind. child_command prepares a command for
 * one of the child's modes, split_at_nul takes apart what its "args" mode prints, and
 * children_of_this_process reads the process table under /proc. eventually repeats a check for
 * effects that take a moment to show, such as a child disappearing.
 */
#include "tests/platform/child_process.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace qm::test {

platform::Command child_command(std::vector<std::string> mode_and_operands) {
  platform::Command command;
  command.program = QM_PLATFORM_CHILD;
  command.args = std::move(mode_and_operands);
  command.in = platform::StreamMode::null;
  command.out = platform::StreamMode::pipe;
  command.err = platform::StreamMode::pipe;
  return command;
}

std::vector<std::string> split_at_nul(const std::string& bytes) {
  std::vector<std::string> texts;
  std::size_t begin = 0;
  // Text after the last NUL is dropped, and two NULs in a row give an empty text: "a", NUL, NUL,
  // "b" yields "a" and "".
  for (std::size_t end; (end = bytes.find('\0', begin)) != std::string::npos; begin = end + 1) {
    texts.push_back(bytes.substr(begin, end - begin));
  }
  return texts;
}

std::vector<pid_t> children_of_this_process() {
  std::vector<pid_t> children;
  std::error_code error;
  // If /proc can't be opened, the iterator is at its end and the result is empty instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto name = entry.path().filename().string();
    // Process folders have purely numeric names, which the conversion further down relies on.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // The parent is the second field after the command name, which sits in parentheses.
    const auto close = text.rfind(')');
    // The last parenthesis is searched for because a command name may contain one itself. None is
    // found when the process ended between the listing and the read.
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2 &&
        parent == ::getpid()) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is asked before the clock, so one that already holds returns without a wait.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace qm::test
