#pragma once
// How the self-update ends or restarts the launcher around the window's event loop.
#include <atomic>
#include <string>
#include <vector>

#include "desktop/updater/updater.hpp"

namespace qm::desktop::shell {

class ShellControl final : public AppControl {
 public:
  // The arguments the launcher was started with, given again to the restarted one.
  explicit ShellControl(std::vector<std::string> args) : args_(std::move(args)) {}

  void end_process(int code) override;
  // Safe from any thread: the event loop ends at its next turn, and exit_code() tells the code.
  void exit(int code) override;
  // Starts the executable again with the same arguments, then ends this process.
  void restart() override;

  int exit_code() const { return code_.load(); }

 private:
  std::vector<std::string> args_;
  std::atomic<int> code_{0};
};

}  // namespace qm::desktop::shell
