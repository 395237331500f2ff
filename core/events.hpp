#pragma once
// Messages of a game command's event channel: {"event": name, "data": value} as compact JSON.
#include <cstdint>
#include <string>
#include <variant>

namespace qm::core {

class EventChannel {
 public:
  virtual ~EventChannel() = default;
  // Queues one JSON message in order; false when it cannot be delivered (the page has gone).
  virtual bool send(std::string json) = 0;
};

namespace stage {
struct Java {
  std::uint64_t done = 0;   // archive bytes received and written
  std::uint64_t total = 0;  // archive size as stated by the runtime service
  bool operator==(const Java&) const = default;
};
struct Files {
  std::uint64_t total_files = 0;
  std::uint64_t done_files = 0;
  std::uint64_t total_bytes = 0;  // declared sizes
  std::uint64_t done_bytes = 0;
  bool operator==(const Files&) const = default;
};
struct Processors {
  std::uint64_t done = 0;  // processors begun before this event
  std::uint64_t total = 0;
  bool operator==(const Processors&) const = default;
};
}  // namespace stage

// The data of "install", tagged by "stage".
using InstallProgress = std::variant<stage::Java, stage::Files, stage::Processors>;

namespace game_event {
struct Install {
  InstallProgress progress;
  bool operator==(const Install&) const = default;
};
}  // namespace game_event

using GameEvent = std::variant<game_event::Install>;

std::string game_event_json(const GameEvent& event);

// Writes the event and hands it to the channel; false when the channel refused it.
bool send_game_event(EventChannel& channel, const GameEvent& event);

}  // namespace qm::core
