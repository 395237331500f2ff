/*
 * Builds the JSON text of game events and hands it to a channel. game_event_json() opens the outer
 * object and visits the event; the write_event overloads add its name and data, and install
 * progress is dispatched once more over the write_progress overloads. Log lines bypass the writer
 * and are appended to ready-made text. A GameExit first passes through exited_event(), where a
 * path that cannot be written as text fails, so the writing itself has no error to report.
 */
#include "core/events.hpp"

#include <exception>
#include <type_traits>

#include "core/json/writer.hpp"
#include "core/text/utf8.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace {

void write_counter(json::Writer& out, std::string_view key, std::uint64_t value) {
  out.key(key);
  out.integer(value);
}

// This and the other helpers that write members rely on the caller having opened an object, and
// leave closing it to the caller.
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

// These stages have no counters, so their data is just the name, as in {"stage":"metadata"}.
void write_progress(json::Writer& out, const stage::Metadata&) { write_stage_name(out, "metadata"); }
void write_progress(json::Writer& out, const stage::Natives&) { write_stage_name(out, "natives"); }
void write_progress(json::Writer& out, const stage::Done&) { write_stage_name(out, "done"); }

constexpr std::string_view invalid_path_text = "path contains invalid UTF-8 characters";

json::Result<std::string> path_text(const std::filesystem::path& path) {
  std::string text = platform::path_utf8(path);
  // A name without a UTF-8 spelling is bytes that are no text (Linux) or comes back as another path.
  if (!text::is_valid(text) || platform::utf8_path(text) != path) {
    return std::unexpected(json::Error(std::string(invalid_path_text)));
  }
  return text;
}

void write_exit_data(json::Writer& out, const game_event::Exited& e) {
  out.begin_object();
  out.key("code");
  if (e.code) {
    // The value widens with its sign, so an exit code of -1 stays -1.
    out.integer(static_cast<std::int64_t>(*e.code));
  } else {
    out.null();
  }
  out.key("crashReport");
  if (e.crash_report) {
    out.string(*e.crash_report);
  } else {
    out.null();
  }
  out.end_object();
}

void write_event_name(json::Writer& out, std::string_view name) {
  out.key("event");
  out.string(name);
}

void write_event(json::Writer& out, const game_event::Started&) { write_event_name(out, "started"); }

void write_event(json::Writer& out, const game_event::Exited& e) {
  write_event_name(out, "exited");
  out.key("data");
  write_exit_data(out, e);
}

void write_event(json::Writer& out, const game_event::Install& e) {
  out.key("event");
  out.string("install");
  out.key("data");
  out.begin_object();
  // The overload is chosen by the stage's type: Java at 5 of 10 gives
  // {"stage":"java","done":5,"total":10}.
  std::visit([&](const auto& s) { write_progress(out, s); }, e.progress);
  out.end_object();
}

}  // namespace

json::Result<game_event::Exited> exited_event(const GameExit& exit) {
  game_event::Exited event{.code = exit.code, .crash_report = std::nullopt};
  if (exit.crash_report) {
    // This is the one step that can fail. An exit without a crash report skips it and keeps
    // nullopt, which is later written as null.
    auto text = path_text(*exit.crash_report);
    if (!text) return std::unexpected(std::move(text).error());
    event.crash_report = *std::move(text);
  }
  return event;
}

json::Result<std::string> serialize_game_exit(const GameExit& exit) {
  auto event = exited_event(exit);
  // Nothing has been written yet at this point, so a failure leaves no partial JSON behind.
  if (!event) return std::unexpected(std::move(event).error());
  json::Writer out;
  write_exit_data(out, *event);
  return out.take();
}

// Adds to whatever out already holds and never clears it. The line "hi" on stdout appends
// {"event":"log","data":{"stream":"stdout","line":"hi"}}.
void append_log_event_json(std::string& out, LogStream stream, std::string_view line) {
  // Everything before the line's text, in one piece for each stream.
  constexpr std::string_view out_head = R"({"event":"log","data":{"stream":"stdout","line":)";
  constexpr std::string_view err_head = R"({"event":"log","data":{"stream":"stderr","line":)";
  const std::string_view head = stream == LogStream::err ? err_head : out_head;
  // The 4 covers the two quotes around the line and the two closing braces. Characters that need
  // escaping take more room, and the string then grows as usual.
  out.reserve(out.size() + head.size() + line.size() + 4);
  out += head;
  // Nearly every line is well-formed, and is then quoted as it came.
  if (text::is_valid(line)) {
    json::append_quoted(out, line);
  } else {
    json::append_quoted(out, text::lossy(line));
  }
  // Closes the data object and the event object, both opened inside the head.
  out += "}}";
}

std::string log_event_json(LogStream stream, std::string_view line) {
  std::string json;
  append_log_event_json(json, stream, line);
  return json;
}

std::string game_event_json(const GameEvent& event) {
  // Log lines leave here, before a writer is made, so the visit below never meets one at run time.
  if (const auto* log = std::get_if<game_event::Log>(&event)) return log_event_json(log->line.stream, log->line.line);
  json::Writer out;
  out.begin_object();
  std::visit(
      [&](const auto& e) {
        // The visitor must still compile for every alternative, and Log has no write_event
        // overload, so its branch is dropped at compile time.
        if constexpr (!std::is_same_v<std::decay_t<decltype(e)>, game_event::Log>) write_event(out, e);
      },
      event);
  out.end_object();
  return out.take();
}

bool send_game_event(EventChannel& channel, const GameEvent& event) {
  return channel.send(game_event_json(event));
}

}  // namespace qm::core
