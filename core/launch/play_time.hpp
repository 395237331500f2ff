#pragma once
// A finished session kept in its instance: its length added to the play time, its end as the
// last-played time.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"

namespace qm::core {

struct PlaySession {
  std::uint64_t seconds = 0;   // whole seconds the game ran
  std::uint64_t ended_at = 0;  // Unix seconds
};

// Reads the instance afresh under its lock, so that changes made while the game ran are kept, and
// writes it back.
std::expected<void, CoreError> record_play_session(const std::filesystem::path& data_dir,
                                                   std::string_view instance_id, const PlaySession& session);

}  // namespace qm::core
