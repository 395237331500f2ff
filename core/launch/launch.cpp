/*
 * Runs one game session from the settings to the exit: it installs the version, builds the command
 * line, starts the game and records how it ended. A failure in a step the game needs returns at
 * once with its error. Remembering the version, asking for a join ticket and saving play time are
 * side tasks, and their failures are only logged. Progress and the end of the session also go out
 * as events on the channel.
 */
#include "core/launch/launch.hpp"

#include <chrono>
#include <system_error>

#include "core/fs.hpp"
#include "core/install/install.hpp"
#include "core/launch/crash.hpp"
#include "core/launch/play_time.hpp"
#include "core/launch/process.hpp"
#include "core/launch/offline_uuid.hpp"
#include "core/log/log.hpp"
#include "core/settings.hpp"

namespace qm::core {

namespace {

constexpr std::string_view log_target = "qm_core::launch";

std::expected<Settings, LaunchError> player_settings(const std::filesystem::path& data_dir) {
  auto settings = load_settings(data_dir);
  if (!settings) return std::unexpected(std::move(settings).error());
  // An empty name is turned away before validation, so the player gets the message made for this
  // case.
  if (settings->nickname.empty()) return std::unexpected(LaunchRefusal{std::string(no_nickname_message)});
  // The file may have been edited by hand; the game would take any text as the player's name.
  if (auto valid = validate_nickname(settings->nickname); !valid) return std::unexpected(std::move(valid).error());
  return settings;
}

// Read again rather than reusing the copy from before the install, which may have taken long
// enough for the user to change the settings meanwhile.
std::expected<void, CoreError> store_last_version(const std::filesystem::path& data_dir, const std::string& version) {
  return update_settings(data_dir, [&](Settings& settings) {
    settings.last_version = version;
    return true;
  });
}

void remember_last_version(const std::filesystem::path& data_dir, const std::string& version) {
  // The game can start without this being stored, so an error goes no further than the log.
  if (auto stored = store_last_version(data_dir, version); !stored) {
    log::warn(log_target, "could not remember the last version",
              {{"version", version}, {"error", stored.error().message()}});
  }
}

void ask_join_ticket(const LaunchContext& context) {
  if (!context.join_ticket) return;
  // The ticket itself is not kept here; a failed request is logged and the start goes on.
  if (auto ticket = context.join_ticket(); !ticket) {
    log::warn(log_target, "could not get a join ticket", {{"error", ticket.error()}});
  }
}

std::uint64_t unix_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

void save_play_time(const std::filesystem::path& data_dir, const std::string& instance_id, const GameRun& run) {
  // The cast cuts off fractions, so a run of 59.9 seconds counts as 59. The end time is taken when
  // this is called, which is after run_game has returned.
  const PlaySession session{
      .seconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(run.length).count()),
      .ended_at = unix_now()};
  if (auto saved = record_play_session(data_dir, instance_id, session); !saved) {
    log::warn(log_target, "could not save play time",
              {{"instance", instance_id}, {"error", saved.error().message()}});
  }
}

std::expected<GameCommandLine, CoreError> session_command_line(const LaunchContext& context,
                                                               const LaunchRequest& request, const Settings& settings,
                                                               InstalledVersion installed,
                                                               const std::optional<QuickPlayServer>& server) {
  return build_command_line(CommandLineInputs{
      .version = std::move(installed.version),
      .platform = context.platform,
      .paths = {.data_dir = context.data_dir, .game_dir = request.game_dir, .java = std::move(installed.java)},
      .player = {.name = settings.nickname, .uuid = offline_player_uuid(settings.nickname)},
      .memory_mb = request.memory_mb.value_or(settings.memory_mb),
      .server = server,
  });
}

void send_exited(EventChannel& channel, const GameExit& exit) {
  // A crash-report path that is no text cannot be written as an event; the caller still gets it.
  if (auto event = exited_event(exit)) send_game_event(channel, *event);
}

}  // namespace

std::string LaunchError::message() const {
  if (const auto* refusal = std::get_if<LaunchRefusal>(this)) return refusal->message;
  // The error holds either a refusal or a CoreError, so what is not the first must be the second.
  return std::get<CoreError>(*this).message();
}

std::expected<GameExit, LaunchError> launch_game(const LaunchContext& context, EventChannel& channel,
                                                 const LaunchRequest& request,
                                                 const std::optional<QuickPlayServer>& server) {
  // Settings come first, so a missing or invalid nickname ends the start before an install that
  // may take long.
  auto settings = player_settings(context.data_dir);
  if (!settings) return std::unexpected(std::move(settings).error());
  auto installed = install_version(context.client, context.data_dir, request.version, request.loader,
                                   static_cast<std::size_t>(settings->concurrency), context.platform, channel,
                                   context.services);
  if (!installed) return std::unexpected(std::move(installed).error());
  // Only a start without an instance changes the last version, and only once its install has
  // succeeded.
  if (!request.instance_id) remember_last_version(context.data_dir, request.version);

  // The command line is built before the ticket is asked for and the folder created, so an error
  // in it leaves both undone.
  auto line = session_command_line(context, request, *settings, std::move(*installed), server);
  if (!line) return std::unexpected(std::move(line).error());
  ask_join_ticket(context);
  if (auto created = create_folders(request.game_dir); !created) return std::unexpected(std::move(created).error());
  // The names must be read before the game runs, or a report of this session would count as an old
  // one. The folder is created first, so the listing looks into a game folder that exists.
  const auto reports_before = crash_report_names(request.game_dir);

  // This is sent before run_game gets the channel, so it comes ahead of any event sent during the
  // run.
  send_game_event(channel, game_event::Started{});
  auto run = run_game(*line, request.game_dir, channel);
  if (!run) return std::unexpected(std::move(run).error());

  GameExit exit{.code = run->status.code, .crash_report = std::nullopt};
  // After a successful exit no report is looked for, even if a new file has appeared.
  if (!run->status.success()) exit.crash_report = new_crash_report(request.game_dir, reports_before);
  // The time counts whether the game ended well or crashed, but it is kept per instance, so a
  // start without one saves nothing.
  if (request.instance_id) save_play_time(context.data_dir, *request.instance_id, *run);
  send_exited(channel, exit);
  return exit;
}

}  // namespace qm::core
