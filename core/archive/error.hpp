#pragma once
// Error codes for tar unpacking failures that have no operating-system error of their own, so an
// Io error about the archive still says what went wrong.
#include <system_error>

namespace qm::core {

enum class ArchiveFault {
  damaged = 1,    // the compressed or archive data cannot be read
  entry_refused,  // an entry would be written or linked outside the unpack folder
  link_refused,   // a link entry where the system's runtimes hold none
};

const std::error_category& archive_category();
std::error_code make_error_code(ArchiveFault fault);

}  // namespace qm::core

template <>
struct std::is_error_code_enum<qm::core::ArchiveFault> : std::true_type {};
