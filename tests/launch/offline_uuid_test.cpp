/*
 * Checks the UUID computed from a nickname against fixed values, including an empty name and one
 * outside ASCII.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/launch/offline_uuid.hpp"

namespace {

TEST(OfflinePlayerUuid, IsTheVersion3UuidOfTheOfflinePlayerName) {
  const struct {
    std::string nickname;
    std::string uuid;
  } cases[] = {
      {"Notch", "b50ad385-829d-3141-a216-7e7d7539ba7f"},
      {"notch", "42653081-a90e-3475-b3d6-3550cdb43f8e"},  // letter case matters
      {"jeb_", "a762f560-4fce-3236-812a-b80efff0b62b"},
      {"Steve", "5627dd98-e6be-3c21-b8a8-e92344183641"},
      {"", "fc5bc365-aedf-30a8-8b89-04e462e29bde"},
      {"Игрок", "770c6db4-4435-39fa-8907-9b7f4fb309b1"},  // hashed as UTF-8 bytes
  };
  for (const auto& c : cases) {
    const auto uuid = qm::core::offline_player_uuid(c.nickname);
    EXPECT_EQ(uuid.to_string(), c.uuid) << c.nickname;
    // The upper four bits of byte 6 hold the version and the upper two of byte 8 the variant: for
    // "Notch", 0x31 gives 3 and 0xa2 gives 2.
    EXPECT_EQ(uuid.bytes()[6] >> 4, 3) << c.nickname;
    EXPECT_EQ(uuid.bytes()[8] >> 6, 2) << c.nickname;
  }
}

}  // namespace
