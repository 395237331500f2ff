#pragma once
// Messages of a game command's event channel: {"event": name, "data": value} as compact JSON.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/error.hpp"

namespace qm::core {

class EventChannel {
 public:
  // Writes the message of the given number into an empty text, which may keep room from before.
  using WriteMessage = std::function<void(std::size_t, std::string&)>;

  virtual ~EventChannel() = default;
  // Queues one JSON message in order; false when it cannot be delivered (the page has gone).
  virtual bool send(std::string json) = 0;
  // Queues the messages in order, each as send would; false when they cannot be delivered.
  virtual bool send_all(std::vector<std::string> messages) {
    for (auto& json : messages)
      if (!send(std::move(json))) return false;
    return true;
  }
  // As send_all for `count` messages that `write` writes in order; a channel that hands texts
  // round again lets a long stream of messages go without a new text for each.
  virtual bool send_written(std::size_t count, const WriteMessage& write) {
    std::vector<std::string> messages(count);
    for (std::size_t i = 0; i < count; ++i) write(i, messages[i]);
    return send_all(std::move(messages));
  }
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
// The stages without counters; a whole install sends metadata, files, natives, java, processors
// and done, as far as they apply.
struct Metadata {
  bool operator==(const Metadata&) const = default;
};
struct Natives {
  bool operator==(const Natives&) const = default;
};
struct Done {
  bool operator==(const Done&) const = default;
};
}  // namespace stage

// The data of "install", tagged by "stage".
using InstallProgress =
    std::variant<stage::Java, stage::Files, stage::Processors, stage::Metadata, stage::Natives, stage::Done>;

enum class LogStream : std::uint8_t { out, err };  // "stdout", "stderr"

// One output line of the game, without its line end.
struct LogLine {
  LogStream stream = LogStream::out;
  std::string line;  // malformed UTF-8 is written as U+FFFD
  bool operator==(const LogLine&) const = default;
};

// How the game ended.
struct GameExit {
  std::optional<std::int32_t> code;  // none when the process gave no exit code
  std::optional<std::filesystem::path> crash_report;  // a crash report written during the session
  bool operator==(const GameExit&) const = default;
};

namespace game_event {
struct Install {
  InstallProgress progress;
  bool operator==(const Install&) const = default;
};
struct Started {
  bool operator==(const Started&) const = default;
};
struct Log {
  LogLine line;
  bool operator==(const Log&) const = default;
};
// A GameExit whose crash-report path is already text, so that writing the event cannot fail; made
// by exited_event.
struct Exited {
  std::optional<std::int32_t> code;
  std::optional<std::string> crash_report;
  bool operator==(const Exited&) const = default;
};
}  // namespace game_event

using GameEvent = std::variant<game_event::Install, game_event::Started, game_event::Log, game_event::Exited>;

// The "exited" event of a GameExit; fails with "path contains invalid UTF-8 characters" when the
// crash-report path is not valid Unicode (such an event is not sent).
json::Result<game_event::Exited> exited_event(const GameExit& exit);

// {"code": integer or null, "crashReport": path text or null}, compact; the same failure as above.
json::Result<std::string> serialize_game_exit(const GameExit& exit);

std::string game_event_json(const GameEvent& event);
// The "log" event of one output line, written straight from its bytes: game_event_json's text.
std::string log_event_json(LogStream stream, std::string_view line);
// As log_event_json, appended to `out`.
void append_log_event_json(std::string& out, LogStream stream, std::string_view line);

// Writes the event and hands it to the channel; false when the channel refused it.
bool send_game_event(EventChannel& channel, const GameEvent& event);

}  // namespace qm::core
