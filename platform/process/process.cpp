/*
 * Turns a failed step into message text and runs a command from start to collected output. When
 * the start fails, its error is passed on unchanged and nothing is collected.
 */
#include "platform/process/process.hpp"

namespace qm::platform {

std::string ProcessError::text() const {
  const std::string reason = error.message();
  switch (step) {
    case Step::start: return reason;
    case Step::working_dir: return "cannot enter the working folder: " + reason;
    case Step::write: return "cannot write to its input: " + reason;
    case Step::read: return "cannot read its output: " + reason;
    case Step::wait: return "cannot wait for its exit: " + reason;
  }
  // Reached only by a value outside the enumerators.
  return reason;
}

std::expected<Output, ProcessError> run_process(const Command& command) {
  auto child = start_process(command);
  if (!child) return std::unexpected(child.error());
  return child->collect();
}

}  // namespace qm::platform
