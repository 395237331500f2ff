/*
 * Describes a game server as the API lists it and the result of a console command, and declares
 * the requests that fetch them. A GameServer nests a PinnedModpack and an optional ServerStatus,
 * and each of these has its own describe overload that names its JSON keys. The public and the
 * staff list share the GameServer record, so a change to its table affects both.
 */
#pragma once
// The community's game servers and the staff console.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "api/content/modpacks.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// The modpack version a server requires; no version while none is published.
struct PinnedModpack {
  std::string slug;
  std::optional<std::string> version;
};
// The slug is required while the version may be absent, so a server can name its modpack before
// any version of it is published.
constexpr auto describe(json::Tag<PinnedModpack>) {
  return json::record<PinnedModpack>("PinnedModpack", json::required("slug", &PinnedModpack::slug),
                                     json::optional("version", &PinnedModpack::version));
}

// A server's last known state.
struct ServerStatus {
  bool online = false;
  std::int32_t players = 0;
  // Signed like players, and nothing here checks that players stays at or below it.
  std::int32_t max_players = 0;
  std::optional<std::string> version;
  // Text as received; code that wants the age of this state has to parse it first.
  std::string updated_at;
};
constexpr auto describe(json::Tag<ServerStatus>) {
  return json::record<ServerStatus>("ServerStatus", json::required("online", &ServerStatus::online),
                                    json::required("players", &ServerStatus::players),
                                    json::required("max_players", &ServerStatus::max_players),
                                    json::defaulted("version", &ServerStatus::version),
                                    json::required("updated_at", &ServerStatus::updated_at));
}

struct GameServer {
  std::string slug;
  std::string name;
  std::string description;
  std::optional<std::string> image_url;
  std::vector<std::string> tags;
  bool featured = false;
  std::string address;
  // Sixteen bits cover the whole port range, 0 to 65535; 0 is only the value before decoding.
  std::uint16_t port = 0;
  // Not optional, unlike the status: a server record without a modpack object does not fit the
  // table below.
  PinnedModpack modpack;
  std::optional<std::string> minecraft_version;
  std::optional<ModpackLoader> loader;
  // No value means that no state is known at all, which differs from a state whose online is
  // false. Check for a value before reading the player counts.
  std::optional<ServerStatus> status;
};
// Ties each member to its key; slug, name, address, port and modpack are the required ones. A key
// marked required here must be present in both the public and the staff answers.
constexpr auto describe(json::Tag<GameServer>) {
  return json::record<GameServer>(
      "GameServer", json::required("slug", &GameServer::slug), json::required("name", &GameServer::name),
      json::defaulted("description", &GameServer::description), json::optional("image_url", &GameServer::image_url),
      json::defaulted("tags", &GameServer::tags), json::defaulted("featured", &GameServer::featured),
      json::required("address", &GameServer::address), json::required("port", &GameServer::port),
      json::required("modpack", &GameServer::modpack),
      json::optional("minecraft_version", &GameServer::minecraft_version),
      json::optional("loader", &GameServer::loader), json::optional("status", &GameServer::status));
}

// The answer to one console command.
struct RconAnswer {
  std::string command;
  std::string response;
};
// Both texts are required, so an answer without a response is a decoding matter and not an empty
// response.
constexpr auto describe(json::Tag<RconAnswer>) {
  return json::record<RconAnswer>("RconAnswer", json::required("command", &RconAnswer::command),
                                  json::required("response", &RconAnswer::response));
}

// GET "/servers" without a token.
ApiResult<std::vector<GameServer>> servers(ApiClient& client);
// GET "/servers/{slug}" without a token, the slug reduced by sanitize_server_slug.
ApiResult<GameServer> server(ApiClient& client, std::string_view slug);
// GET "/admin/servers".
ApiResult<std::vector<GameServer>> staff_servers(ApiClient& client);
// POST "/admin/servers/{slug}/rcon" with {"command"} unchanged, the slug reduced by
// sanitize_server_slug.
ApiResult<RconAnswer> staff_rcon(ApiClient& client, std::string_view slug, std::string_view command);

}  // namespace qm::api
