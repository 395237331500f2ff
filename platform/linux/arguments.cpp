/*
 * Copies argv past the program's name, with no conversion of its bytes.
 */
#include "platform/arguments.hpp"

namespace qm::platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace qm::platform
