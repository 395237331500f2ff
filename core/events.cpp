#include "core/events.hpp"

#include "core/json/writer.hpp"

namespace qm::core {

namespace {

void write_counter(json::Writer& out, std::string_view key, std::uint64_t value) {
  out.key(key);
  out.integer(value);
}

void write_stage_name(json::Writer& out, std::string_view name) {
  out.key("stage");
  out.string(name);
}

// Java and processors report the same two counters.
void write_done_of_total(json::Writer& out, std::string_view stage_name, std::uint64_t done,
                         std::uint64_t total) {
  write_stage_name(out, stage_name);
  write_counter(out, "done", done);
  write_counter(out, "total", total);
}

void write_progress(json::Writer& out, const stage::Java& s) {
  write_done_of_total(out, "java", s.done, s.total);
}

void write_progress(json::Writer& out, const stage::Processors& s) {
  write_done_of_total(out, "processors", s.done, s.total);
}

void write_progress(json::Writer& out, const stage::Files& s) {
  write_stage_name(out, "files");
  write_counter(out, "total_files", s.total_files);
  write_counter(out, "done_files", s.done_files);
  write_counter(out, "total_bytes", s.total_bytes);
  write_counter(out, "done_bytes", s.done_bytes);
}

void write_event(json::Writer& out, const game_event::Install& e) {
  out.key("event");
  out.string("install");
  out.key("data");
  out.begin_object();
  std::visit([&](const auto& s) { write_progress(out, s); }, e.progress);
  out.end_object();
}

}  // namespace

std::string game_event_json(const GameEvent& event) {
  json::Writer out;
  out.begin_object();
  std::visit([&](const auto& e) { write_event(out, e); }, event);
  out.end_object();
  return out.take();
}

bool send_game_event(EventChannel& channel, const GameEvent& event) {
  return channel.send(game_event_json(event));
}

}  // namespace qm::core
