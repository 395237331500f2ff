/*
 * Starts the game, forwards its output lines to the event channel while it runs, and returns the
 * exit status with the elapsed time. run_game builds the platform command, blocks in
 * stream_line_batches and turns a failure of either step into LaunchFailed.
 */
#include "core/launch/process.hpp"

#include <fmt/format.h>

#include <span>
#include <string>

#include "core/launch/command_line/values.hpp"

namespace qm::core {

namespace {

// Standard input is null, so a game that reads it finds no input; both output streams are pipes
// because run_game reads them.
platform::Command game_command(const GameCommandLine& line, const std::filesystem::path& game_dir) {
  return platform::Command{.program = line.program,
                           .args = line.args,
                           .working_dir = game_dir,
                           .in = platform::StreamMode::null,
                           .out = platform::StreamMode::pipe,
                           .err = platform::StreamMode::pipe};
}

CoreError process_failure(const GameCommandLine& line, const platform::ProcessError& error) {
  return err::LaunchFailed{fmt::format("{}: {}", path_text(line.program), error.text())};
}

// One "log" message per line, queued together for the lines of one read.
void send_log_lines(EventChannel& channel, platform::OutputStream stream, std::span<const std::string_view> lines) {
  const LogStream to = stream == platform::OutputStream::err ? LogStream::err : LogStream::out;
  channel.send_written(lines.size(),
                       [&](std::size_t i, std::string& json) { append_log_event_json(json, to, lines[i]); });
}

}  // namespace

std::expected<GameRun, CoreError> run_game(const GameCommandLine& line, const std::filesystem::path& game_dir,
                                           EventChannel& channel) {
  // Taken before the start, so the length includes creating the process; a steady clock keeps
  // changes of the system time out of it.
  const auto started = std::chrono::steady_clock::now();
  auto child = platform::start_process(game_command(line, game_dir));
  if (!child) return std::unexpected(process_failure(line, child.error()));
  auto status = child->stream_line_batches([&](platform::OutputStream stream, std::span<const std::string_view> lines) {
    send_log_lines(channel, stream, lines);
  });
  if (!status) return std::unexpected(process_failure(line, status.error()));
  // A non-zero exit status is a result here, not an error.
  return GameRun{*status, std::chrono::steady_clock::now() - started};
}

}  // namespace qm::core
