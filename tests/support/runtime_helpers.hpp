#pragma once
// Shared by the runtime tests: the text of a "java" progress event, and the SHA-256 of some
// bytes as the reply states it.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/download/digest.hpp"
#include "tests/support/digests.hpp"
#include "tests/support/recording_channel.hpp"

namespace qm::test {

inline std::string java_event(std::uint64_t done, std::uint64_t total) {
  return fmt::format(R"({{"event":"install","data":{{"stage":"java","done":{},"total":{}}}}})",
                     done, total);
}

}  // namespace qm::test
