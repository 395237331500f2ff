/*
 * Applies a finished session through update_instance, whose callback adds to the stored play time
 * but overwrites the last-played time.
 */
#include "core/launch/play_time.hpp"

#include "core/instances/edit.hpp"

namespace qm::core {

std::expected<void, CoreError> record_play_session(const std::filesystem::path& data_dir,
                                                   std::string_view instance_id, const PlaySession& session) {
  auto played = update_instance(data_dir, instance_id, [&session](Instance& instance) -> std::expected<void, CoreError> {
    instance.play_time_secs += session.seconds;
    instance.last_played = session.ended_at;
    return {};
  });
  // Only success or the error is passed on; what update_instance returns on success is dropped.
  if (!played) return std::unexpected(std::move(played).error());
  return {};
}

}  // namespace qm::core
