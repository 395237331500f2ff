#pragma once
// What every system refuses before a child is started: texts it cannot pass, a working folder that
// is not there.
#include <optional>

#include "platform/process/process.hpp"

namespace qm::platform {

std::optional<ProcessError> check_command(const Command& command);

}  // namespace qm::platform
