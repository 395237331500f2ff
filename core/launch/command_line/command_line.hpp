#pragma once
// The game's command line for one offline start, made from plain values: nothing here reads the
// disk, so the same inputs always give the same program and arguments. No shell is involved:
// every argument reaches the game as one element.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/game/version.hpp"
#include "core/json/uuid.hpp"
#include "platform/system.hpp"

namespace qm::core {

inline constexpr std::string_view launcher_brand = "Quillmarsh";

// The server the game joins as soon as it has started.
struct QuickPlayServer {
  std::string host;
  std::uint16_t port = 25565;
};

struct OfflinePlayer {
  std::string name;
  json::Uuid uuid;  // offline_player_uuid of the name
};

struct LaunchPaths {
  std::filesystem::path data_dir;  // libraries, assets and versions below it
  std::filesystem::path game_dir;  // the instance's game folder
  std::filesystem::path java;      // the Java executable
};

struct CommandLineInputs {
  VersionDetails version;  // merged with its loader's profile
  // Its os and arch decide the rules; the features are this start's own (only quick play, and
  // only with a server), whatever the value holds.
  platform::Platform platform;
  LaunchPaths paths;
  OfflinePlayer player;
  std::uint32_t memory_mb = 0;  // the Java heap limit: the instance's, else the settings'
  std::optional<QuickPlayServer> server;
};

struct GameCommandLine {
  std::filesystem::path program;
  // JVM arguments, the logging configuration, the heap limit, the main class, game arguments
  std::vector<std::string> args;

  bool operator==(const GameCommandLine&) const = default;
};

// InvalidSetting for memory outside the settings' limits or a server without a host;
// UnknownVersion for a version id that cannot name a folder; LaunchFailed for a document without a
// main class or a library path the platform's classpath cannot hold; Io for a logging
// configuration id that cannot name a file.
std::expected<GameCommandLine, CoreError> build_command_line(const CommandLineInputs& inputs);

}  // namespace qm::core
