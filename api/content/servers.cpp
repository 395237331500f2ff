/*
 * Sends the server requests in two groups: the public ones go through request_json without a
 * token, the staff ones through request_authed. A slug that becomes part of a path passes through
 * sanitize_server_slug first.
 */
#include "api/content/servers.hpp"

#include "api/client/path_text.hpp"
#include "api/client/request.hpp"

namespace qm::api {

ApiResult<std::vector<GameServer>> servers(ApiClient& client) {
  return request_json<std::vector<GameServer>>(client, Method::get, "/servers", std::nullopt, std::nullopt);
}

ApiResult<GameServer> server(ApiClient& client, std::string_view slug) {
  return request_json<GameServer>(client, Method::get, "/servers/" + sanitize_server_slug(slug), std::nullopt,
                                  std::nullopt);
}

ApiResult<std::vector<GameServer>> staff_servers(ApiClient& client) {
  return request_authed<std::vector<GameServer>>(client, Method::get, "/admin/servers", std::nullopt);
}

ApiResult<RconAnswer> staff_rcon(ApiClient& client, std::string_view slug, std::string_view command) {
  json::Object body;
  // The command travels as a JSON string and not in the path, so spaces and quotes in it keep
  // their meaning.
  body.insert("command", std::string(command));
  return request_authed<RconAnswer>(client, Method::post, "/admin/servers/" + sanitize_server_slug(slug) + "/rcon",
                                    json::Value(std::move(body)));
}

}  // namespace qm::api
