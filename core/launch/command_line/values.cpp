/*
 * Collects the values that fill_arguments later puts into the document's arguments, taken from the
 * player, the paths, the version and fixed offline texts. A name set here makes arguments that use
 * it fillable, and a name left unset makes them drop out.
 */
#include "core/launch/command_line/values.hpp"

#include <fmt/format.h>

#include <qm/build_settings.hpp>

#include "core/game/documents/manifest.hpp"
#include "core/paths.hpp"
#include "platform/utf8_path.hpp"

namespace qm::core {

namespace {

// The names come from the same description the JSON code uses for the type; a value without an
// entry there counts as a release.
std::string_view version_type_text(VersionType type) {
  for (const auto& variant : describe(json::Tag<VersionType>{}).variants) {
    if (variant.value == type) return variant.name;
  }
  return "release";
}

// The form the game maker's own launcher passes: 32 hex digits.
std::string uuid_without_hyphens(const json::Uuid& uuid) {
  std::string text = uuid.to_string();
  std::erase(text, '-');
  return text;
}

}  // namespace

std::string server_address(const QuickPlayServer& server) {
  // A colon in the host marks it as IPv6 unless it already has brackets. With port 25565, "::1"
  // and "[::1]" both give "[::1]:25565".
  const bool ipv6 = server.host.find(':') != std::string::npos && !server.host.starts_with('[');
  return ipv6 ? fmt::format("[{}]:{}", server.host, server.port)
              : fmt::format("{}:{}", server.host, server.port);
}

PlaceholderValues launch_placeholders(const CommandLineInputs& inputs,
                                      const std::filesystem::path& natives_dir, std::string classpath) {
  const VersionDetails& version = inputs.version;
  const auto& data_dir = inputs.paths.data_dir;
  PlaceholderValues values;
  values.set("auth_player_name", inputs.player.name);
  values.set("auth_uuid", uuid_without_hyphens(inputs.player.uuid));
  // These four names get the same filler text, so arguments that use them are kept with a value
  // and not left out.
  values.set("auth_access_token", std::string(offline_access_token));
  values.set("auth_session", std::string(offline_access_token));
  values.set("auth_xuid", std::string(offline_access_token));
  values.set("clientid", std::string(offline_access_token));
  values.set("user_type", std::string(offline_user_type));
  values.set("user_properties", "{}");
  values.set("version_name", version.id);
  values.set("version_type", std::string(version_type_text(version.type)));
  values.set("game_directory", path_text(inputs.paths.game_dir));
  values.set("assets_root", path_text(assets_dir(data_dir)));
  values.set("game_assets", path_text(assets_dir(data_dir) / "virtual" / platform::utf8_path(version.asset_index.id)));
  values.set("assets_index_name", version.asset_index.id);
  values.set("natives_directory", path_text(natives_dir));
  values.set("library_directory", path_text(libraries_dir(data_dir)));
  values.set("classpath", std::move(classpath));
  // classpath_text joins with the same os and arch, so this separator belongs to the same platform
  // as the classpath above.
  values.set("classpath_separator", std::string(platform::classpath_separator(inputs.platform)));
  values.set("launcher_name", std::string(launcher_brand));
  values.set("launcher_version", build::version);
  // The game's own default window, for documents that ask for a size without the feature.
  values.set("resolution_width", "854");
  values.set("resolution_height", "480");
  // Without a server the name stays unset, and an argument that uses it is left out. The name must
  // match the one add_server_arguments searches for, or the server would be passed twice or not at
  // all.
  if (inputs.server) values.set("quickPlayMultiplayer", server_address(*inputs.server));
  return values;
}

}  // namespace qm::core
