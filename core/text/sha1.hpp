#pragma once
// SHA-1 digests as the game's documents write them: hexadecimal text in either letter case.
#include <string>
#include <string_view>

namespace qm::core {

// ASCII letters A to Z turned to lower case; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// Exactly 40 hexadecimal digits, either case: the only form allowed to become a file name.
bool is_sha1_hex(std::string_view text);

}  // namespace qm::core
