#pragma once
// The messages of a game command's channel read back, so tests can speak of their kinds and data.
#include <string>
#include <vector>

#include "core/json/value.hpp"

namespace qm::test {

struct SeenEvent {
  std::string kind;  // the event's name; for "install" "install:" and the stage
  json::Value data;  // null when the event has none

  // A member of the data; aborts the test binary when there is none.
  const json::Value& at(std::string_view key) const;
  std::string text(std::string_view key) const;
  std::uint64_t number(std::string_view key) const;
};

// Aborts the binary on a message that is no event.
std::vector<SeenEvent> read_events(const std::vector<std::string>& messages);

// The kinds in order, each run of one kind given once.
std::vector<std::string> kind_runs(const std::vector<SeenEvent>& events);

// The lines of "log" events of one stream ("stdout" or "stderr"), in order.
std::vector<std::string> log_lines(const std::vector<SeenEvent>& events, std::string_view stream);

// The events of one kind.
std::vector<SeenEvent> of_kind(const std::vector<SeenEvent>& events, std::string_view kind);

}  // namespace qm::test
