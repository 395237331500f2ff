#pragma once
// One game session: the settings read, the version installed, the game started in its folder with
// its output streamed as "log" events, and how it ended reported and kept in the instance.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/error.hpp"
#include "core/events.hpp"
#include "core/launch/command_line/command_line.hpp"
#include "core/instances/loader.hpp"
#include "core/install/services.hpp"
#include "core/net/http.hpp"
#include "platform/system.hpp"

namespace qm::core {

struct LaunchRequest {
  Loader loader;
  std::string version;  // game version id
  std::filesystem::path game_dir;
  std::optional<std::string> instance_id;  // none: plain play, remembered as the last version
  std::optional<std::uint32_t> memory_mb;  // none: the settings' memoryMb
};

// Asks the community API for the ticket that lets this session join the community's servers; the
// failure's text when it could not. The API layer provides it: the core knows no API.
using JoinTicketHook = std::function<std::expected<void, std::string>()>;

// What a session needs of the application around it.
struct LaunchContext {
  net::HttpClient client;
  std::filesystem::path data_dir;
  platform::Platform platform;
  Services services;
  JoinTicketHook join_ticket;  // empty: no ticket is asked for
};

// A start the launcher refuses by itself; the command layer reports it with the code "launcher".
struct LaunchRefusal {
  std::string message;
  bool operator==(const LaunchRefusal&) const = default;
};

inline constexpr std::string_view no_nickname_message = "set a nickname in the settings before playing";

struct LaunchError : std::variant<CoreError, LaunchRefusal> {
  using variant::variant;
  std::string message() const;
};

// Blocking until the game has exited. Failures before the game runs (settings, install, command
// line, start) end the session with their error; a failure to remember the last version, to get a
// join ticket or to save the play time is only logged.
std::expected<GameExit, LaunchError> launch_game(const LaunchContext& context, EventChannel& channel,
                                                 const LaunchRequest& request,
                                                 const std::optional<QuickPlayServer>& server);

}  // namespace qm::core
