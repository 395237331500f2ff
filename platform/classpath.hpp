#pragma once
// A list of paths joined into one classpath text, as Java reads it on a given platform.
#include <expected>
#include <span>
#include <string>

#include "platform/system.hpp"

namespace qm::platform {

struct ClasspathError {
  std::string message;
};

// Entries joined by the platform's separator. On Windows an entry holding ";" is put in double
// quotes and one holding a double quote is refused; elsewhere an entry holding ":" is refused,
// since it cannot be written there.
std::expected<std::string, ClasspathError> join_classpath(const Platform& platform,
                                                          std::span<const std::string> entries);

}  // namespace qm::platform
