/*
 * Lets ArchiveFault values travel as std::error_code, pairing the number with a category that
 * turns it back into text.
 */
#include "core/archive/error.hpp"

#include <string>

namespace qm::core {

namespace {

class ArchiveCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "archive"; }
  std::string message(int code) const override {
    switch (static_cast<ArchiveFault>(code)) {
      case ArchiveFault::damaged:
        return "damaged or unreadable archive data";
      case ArchiveFault::entry_refused:
        return "archive entry would leave the unpack folder";
      case ArchiveFault::link_refused:
        return "archive entry is a link, which runtimes for this system never hold";
    }
    // Reached for a number that matches none of the cases, since an error_code can carry any int.
    return "unknown archive error";
  }
};

}  // namespace

const std::error_category& archive_category() {
  // Categories compare by address, so every code must refer to this one object.
  static const ArchiveCategory category;
  return category;
}

std::error_code make_error_code(ArchiveFault fault) {
  return {static_cast<int>(fault), archive_category()};
}

}  // namespace qm::core
