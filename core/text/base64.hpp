#pragma once
// Standard base64 read strictly: one text has exactly one accepted form, so a signature or a key
// cannot be given in a second spelling.
#include <optional>
#include <string>
#include <string_view>

namespace qm::core {

// The bytes of `text` in the alphabet A-Z, a-z, 0-9, "+", "/", with the "=" padding exactly as the
// canonical encoding writes it; nothing for any other character (white space included), a length
// that is not a multiple of four, or non-zero bits left over in the last character.
std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace qm::core
