/*
 * Checks the inputs, then builds the whole argument list in the order Java expects. The classpath
 * is joined first because it is itself a placeholder value. The argument groups are selected with
 * their placeholders still in them, extended for a server if needed, and filled last. The same
 * launch platform decides the rules of both libraries and arguments. The first step that fails
 * ends the build with its error.
 */
#include "core/launch/command_line/command_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <span>

#include "core/launch/command_line/arguments.hpp"
#include "core/launch/command_line/classpath.hpp"
#include "core/launch/command_line/logging.hpp"
#include "core/launch/command_line/values.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "platform/classpath.hpp"

namespace qm::core {

namespace {

// Document rules test for this name, so it must match their spelling exactly.
constexpr std::string_view quick_play_feature = "is_quick_play_multiplayer";

std::expected<void, CoreError> check_inputs(const CommandLineInputs& inputs) {
  // Both limits are themselves allowed values.
  if (inputs.memory_mb < min_memory_mb || inputs.memory_mb > max_memory_mb) {
    return std::unexpected(
        err::InvalidSetting{fmt::format("memory must be {}\u2013{} MiB", min_memory_mb, max_memory_mb)});
  }
  if (inputs.server && inputs.server->host.empty()) {
    return std::unexpected(err::InvalidSetting{"the server to join has no host"});
  }
  if (inputs.version.main_class.empty()) {
    return std::unexpected(
        err::LaunchFailed{fmt::format("version {} names no main class", inputs.version.id)});
  }
  return {};
}

// Custom resolution and demo stay off; quick play is on exactly when there is a server to join.
platform::Platform launch_platform(const CommandLineInputs& inputs) {
  // The features start empty, so those of the given platform do not reach the rules.
  platform::Platform launch{inputs.platform.os, inputs.platform.arch, {}};
  if (inputs.server) launch.features.insert(std::string(quick_play_feature));
  return launch;
}

std::expected<std::string, CoreError> classpath_text(const CommandLineInputs& inputs,
                                                     const platform::Platform& platform) {
  auto game_jar = version_jar_path(inputs.paths.data_dir, inputs.version.id);
  if (!game_jar) return std::unexpected(std::move(game_jar).error());
  std::vector<std::string> entries;
  for (const auto& file :
       classpath_files(inputs.version.libraries, inputs.paths.data_dir, platform, *game_jar)) {
    entries.push_back(path_text(file));
  }
  // Joining can fail on an entry the platform's classpath cannot hold; its message is kept inside
  // the LaunchFailed error.
  auto joined = platform::join_classpath(platform, entries);
  if (!joined) {
    return std::unexpected(err::LaunchFailed{fmt::format("classpath: {}", joined.error().message)});
  }
  return std::move(*joined);
}

struct SelectedArguments {
  std::vector<ArgumentGroup> jvm;
  std::vector<ArgumentGroup> game;
};

void append(std::vector<ArgumentGroup>& to, std::vector<ArgumentGroup> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// A document with an argument line, or with no lists at all, predates the JVM list: the
// launcher's own JVM arguments come first, and a loader's lists follow the line.
SelectedArguments select_document_arguments(const VersionDetails& version,
                                            const platform::Platform& platform) {
  SelectedArguments selected;
  // A line alone gives the legacy JVM list and the split line. A line with lists gives both, the
  // lists second. Lists alone are used as they are, and a document with neither gets the legacy
  // JVM list and no game arguments.
  if (version.minecraft_arguments || !version.arguments) {
    selected.jvm = select_arguments(legacy_jvm_arguments(), platform);
  }
  if (version.minecraft_arguments) selected.game = split_argument_line(*version.minecraft_arguments);
  if (version.arguments) {
    append(selected.jvm, select_arguments(version.arguments->jvm, platform));
    append(selected.game, select_arguments(version.arguments->game, platform));
  }
  return selected;
}

bool names_placeholder(std::span<const ArgumentGroup> groups, std::string_view name) {
  // Doubled braces stand for single ones in a format string, so the name "x" gives "${x}".
  const auto placeholder = fmt::format("${{{}}}", name);
  return std::ranges::any_of(groups, [&](const ArgumentGroup& group) {
    return std::ranges::any_of(group.texts,
                               [&](const std::string& text) { return text.contains(placeholder); });
  });
}

// Versions before quick play join a server through "--server" and "--port".
void add_server_arguments(SelectedArguments& selected, const QuickPlayServer& server) {
  // This looks at the groups the rules have already allowed, so a quick-play argument that was
  // refused does not count. When one is present, launch_placeholders gives it the address and a
  // second way to join is not added.
  if (names_placeholder(selected.game, "quickPlayMultiplayer")) return;
  // Marking the four texts as conditional keeps them together as one group when they are filled.
  selected.game.push_back({{"--server", server.host, "--port", std::to_string(server.port)}, true});
}

}  // namespace

std::expected<GameCommandLine, CoreError> build_command_line(const CommandLineInputs& inputs) {
  // These checks need nothing but the inputs, so they come before paths and lists are worked out.
  if (auto checked = check_inputs(inputs); !checked) return std::unexpected(std::move(checked).error());
  const auto platform = launch_platform(inputs);
  auto natives = natives_dir(inputs.paths.data_dir, inputs.version.id);
  if (!natives) return std::unexpected(std::move(natives).error());
  auto classpath = classpath_text(inputs, platform);
  if (!classpath) return std::unexpected(std::move(classpath).error());
  const auto values = launch_placeholders(inputs, *natives, std::move(*classpath));

  auto selected = select_document_arguments(inputs.version, platform);
  // This has to come after the selection, whose result it searches, and before the filling, which
  // removes the placeholder it looks for.
  if (inputs.server) add_server_arguments(selected, *inputs.server);

  auto logging = logging_arguments(inputs.version, inputs.paths.data_dir);
  if (!logging) return std::unexpected(std::move(logging).error());

  // Filling copies the texts out of the groups, and the game groups stay untouched until their
  // turn below.
  GameCommandLine line{inputs.paths.java, fill_arguments(selected.jvm, values)};
  std::ranges::move(*logging, std::back_inserter(line.args));
  // Last among the JVM arguments, so the user's limit wins over one a profile brings.
  line.args.push_back(fmt::format("-Xmx{}M", inputs.memory_mb));
  // Java takes the first argument that is not an option as the main class and hands everything
  // after it to the game, so the JVM options must be complete by now.
  line.args.push_back(inputs.version.main_class);
  for (auto& text : fill_arguments(selected.game, values)) line.args.push_back(std::move(text));
  return line;
}

}  // namespace qm::core
