#pragma once
// Runs the qm-invoke driver as a child process, the way a developer runs it, and keeps what it
// printed: one line of standard output per entry, standard error as one text.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {

struct DriverRun {
  int exit = -1;  // -1 when the driver could not be started or waited for
  std::vector<std::string> lines;
  std::string err;
};

// Fails the current test (without stopping it) when the driver cannot be started or waited for.
DriverRun run_qm_invoke(const std::filesystem::path& program, std::vector<std::string> args,
                        std::vector<std::pair<std::string, std::string>> extra_env = {});

}  // namespace qm::test
