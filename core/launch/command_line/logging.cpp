/*
 * Builds at most one JVM argument by filling the client block's text with a value set of its own.
 */
#include "core/launch/command_line/logging.hpp"

#include "core/fs.hpp"
#include "core/launch/command_line/arguments.hpp"
#include "core/launch/command_line/placeholders.hpp"
#include "core/paths.hpp"

namespace qm::core {

std::expected<std::vector<std::string>, CoreError> logging_arguments(const VersionDetails& version,
                                                                     const std::filesystem::path& data_dir) {
  // No client configuration is a success with an empty list, so the start goes on without the
  // argument.
  if (!version.logging || !version.logging->client) return std::vector<std::string>{};
  const ClientLogging& client = *version.logging->client;
  auto file = log_config_path(data_dir, client.file.id);
  if (!file) return std::unexpected(std::move(file).error());
  // The start's general values are not used here, so "path" is the one name this argument can
  // refer to.
  PlaceholderValues values;
  values.set("path", path_text(*file));
  const std::vector<ArgumentGroup> groups{{{client.argument}, false}};
  return fill_arguments(groups, values);
}

}  // namespace qm::core
