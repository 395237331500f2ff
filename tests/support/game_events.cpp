/*
 * Parses channel messages, JSON objects with an "event" name and optional "data", into SeenEvent
 * values and picks them apart for tests. read_events comes first, and the other free functions
 * filter or condense its result by kind. Malformed messages and missing or wrongly typed members
 * end the process with a line on stderr, so callers have no error value to check.
 */
#include "tests/support/game_events.hpp"

#include <cstdio>
#include <cstdlib>

namespace qm::test {

namespace {

[[noreturn]] void give_up(std::string_view why) {
  // A string_view need not end in a null byte, so the length is passed as the precision.
  std::fprintf(stderr, "game events: %.*s\n", static_cast<int>(why.size()), why.data());
  std::abort();
}

const json::Object& object_of(const json::Value& value) {
  const auto* object = value.get<json::Object>();
  if (!object) give_up("not an object");
  return *object;
}

}  // namespace

const json::Value& SeenEvent::at(std::string_view key) const {
  const auto* value = object_of(data).find(key);
  if (!value) give_up(std::string("no member ") + std::string(key) + " in " + json::to_text(data));
  return *value;
}

std::string SeenEvent::text(std::string_view key) const {
  const auto* value = at(key).get<std::string>();
  if (!value) give_up(std::string(key) + " is no text");
  return *value;
}

std::uint64_t SeenEvent::number(std::string_view key) const {
  const auto* value = at(key).get<std::uint64_t>();
  if (!value) give_up(std::string(key) + " is no number");
  return *value;
}

std::vector<SeenEvent> read_events(const std::vector<std::string>& messages) {
  std::vector<SeenEvent> events;
  for (const auto& message : messages) {
    auto value = json::read_value(message);
    if (!value) give_up(message);
    const auto& object = object_of(*value);
    const auto* name = object.find("event") ? object.find("event")->get<std::string>() : nullptr;
    if (!name) give_up(message);
    SeenEvent event{*name, object.find("data") ? *object.find("data") : json::Value()};
    // Stage "x" gives the kind "install:x", so of_kind must be asked for that full form; an
    // install event without a text stage aborts.
    if (event.kind == "install") event.kind += ":" + event.text("stage");
    events.push_back(std::move(event));
  }
  return events;
}

std::vector<std::string> kind_runs(const std::vector<SeenEvent>& events) {
  std::vector<std::string> kinds;
  for (const auto& event : events) {
    // Only neighbours are compared: a, a, b, a gives a, b, a.
    if (kinds.empty() || kinds.back() != event.kind) kinds.push_back(event.kind);
  }
  return kinds;
}

std::vector<std::string> log_lines(const std::vector<SeenEvent>& events, std::string_view stream) {
  std::vector<std::string> lines;
  for (const auto& event : events) {
    if (event.kind == "log" && event.text("stream") == stream) lines.push_back(event.text("line"));
  }
  return lines;
}

std::vector<SeenEvent> of_kind(const std::vector<SeenEvent>& events, std::string_view kind) {
  std::vector<SeenEvent> found;
  for (const auto& event : events) {
    if (event.kind == kind) found.push_back(event);
  }
  return found;
}

}  // namespace qm::test
