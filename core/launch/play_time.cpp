#include "core/launch/play_time.hpp"

#include "core/instances/store.hpp"

namespace qm::core {

std::expected<void, CoreError> record_play_session(const std::filesystem::path& data_dir,
                                                   std::string_view instance_id, const PlaySession& session) {
  auto instance = read_instance(data_dir, instance_id);
  if (!instance) return std::unexpected(std::move(instance).error());
  instance->play_time_secs += session.seconds;
  instance->last_played = session.ended_at;
  // A copied folder still names the original inside; the time belongs to the folder that played.
  instance->id = std::string(instance_id);
  return write_instance(data_dir, *instance);
}

}  // namespace qm::core
