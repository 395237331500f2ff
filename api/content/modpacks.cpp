#include "api/content/modpacks.hpp"

#include "api/client/body.hpp"
#include "api/client/path_text.hpp"
#include "api/client/request.hpp"

namespace qm::api {

namespace {

json::Value loader_body(const ModpackLoader& loader) {
  json::Object body;
  body.insert("kind", loader.kind);
  insert_present(body, "version", loader.version);
  return json::Value(std::move(body));
}

json::Value file_body(const NewFile& file) {
  json::Object body;
  body.insert("path", file.path);
  body.insert("url", file.url);
  body.insert("sha256", file.sha256);
  body.insert("size", file.size);
  return json::Value(std::move(body));
}

}  // namespace

json::Value modpack_input_body(const ModpackInput& input) {
  json::Object body;
  if (!input.slug.empty()) body.insert("slug", input.slug);
  body.insert("name", input.name);
  insert_present(body, "description", input.description);
  insert_present(body, "image_url", input.image_url);
  insert_present(body, "listed", input.listed);
  return json::Value(std::move(body));
}

json::Value new_modpack_version_body(const NewModpackVersion& version) {
  json::Object body;
  body.insert("version", version.version);
  body.insert("minecraft_version", version.minecraft_version);
  body.insert("loader", loader_body(version.loader));
  insert_present(body, "changelog", version.changelog);
  json::Array files;
  for (const NewFile& file : version.files) files.push_back(file_body(file));
  body.insert("files", std::move(files));
  return json::Value(std::move(body));
}

ApiResult<std::vector<Modpack>> modpacks(ApiClient& client) {
  return request_json<std::vector<Modpack>>(client, Method::get, "/modpacks", std::nullopt, std::nullopt);
}

ApiResult<Modpack> modpack(ApiClient& client, std::string_view slug) {
  return request_json<Modpack>(client, Method::get, "/modpacks/" + sanitize_path_segment(slug), std::nullopt,
                               std::nullopt);
}

ApiResult<SignedManifest> fetch_signed_manifest(ApiClient& client, std::string_view slug, std::string_view version) {
  return request_json<SignedManifest>(
      client, Method::get,
      "/modpacks/" + sanitize_path_segment(slug) + "/versions/" + sanitize_path_segment(version) + "/manifest",
      std::nullopt, std::nullopt);
}

ApiResult<std::vector<Modpack>> staff_modpacks(ApiClient& client) {
  return request_authed<std::vector<Modpack>>(client, Method::get, "/admin/modpacks", std::nullopt);
}

ApiResult<Modpack> staff_save_modpack(ApiClient& client, const std::optional<std::string>& slug,
                                      const ModpackInput& input) {
  if (!slug) return request_authed<Modpack>(client, Method::post, "/admin/modpacks", modpack_input_body(input));
  return request_authed<Modpack>(client, Method::put, "/admin/modpacks/" + sanitize_path_segment(*slug),
                                 modpack_input_body(input));
}

ApiResult<ModpackVersion> staff_publish_version(ApiClient& client, std::string_view slug,
                                                const NewModpackVersion& version) {
  return request_authed<ModpackVersion>(client, Method::post,
                                        "/admin/modpacks/" + sanitize_path_segment(slug) + "/versions",
                                        new_modpack_version_body(version));
}

}  // namespace qm::api
