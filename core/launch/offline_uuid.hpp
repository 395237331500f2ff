#pragma once
// The in-game identity of an offline nickname, as the game itself derives it.
#include <string_view>

#include "core/json/uuid.hpp"

namespace qm::core {

// The name-based UUID of version 3: the MD5 digest of "OfflinePlayer:" followed by the nickname's
// UTF-8 bytes, with the version nibble 3 and the RFC 4122 variant bits.
json::Uuid offline_player_uuid(std::string_view nickname);

}  // namespace qm::core
