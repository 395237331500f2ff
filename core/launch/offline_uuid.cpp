/*
 * Digests the prefixed nickname into a buffer of exactly MD5's 16 bytes, so the same nickname
 * gives the same UUID each time.
 */
#include "core/launch/offline_uuid.hpp"

#include <array>
#include <cstdint>
#include <string>

#include <openssl/evp.h>

namespace qm::core {

json::Uuid offline_player_uuid(std::string_view nickname) {
  std::string name = "OfflinePlayer:";
  name += nickname;
  std::array<std::uint8_t, 16> bytes{};
  unsigned int length = 0;
  EVP_Digest(name.data(), name.size(), bytes.data(), &length, EVP_md5(), nullptr);
  // The low bits of the digest survive: 0xAB becomes 0x3B here, and 0xFF becomes 0xBF in byte 8.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x30);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return json::Uuid(bytes);
}

}  // namespace qm::core
