/*
 * Maps the modpack catalogue and its staff operations onto typed API requests. Catalogue and
 * manifest reads carry no token, while the staff functions go through request_authed. Slugs and
 * versions pass through sanitize_path_segment before they enter a path, so a slash inside one
 * cannot add a path segment.
 */
#include "api/content/modpacks.hpp"

#include "api/client/body.hpp"
#include "api/client/path_text.hpp"
#include "api/client/request.hpp"

namespace qm::api {

json::Value modpack_input_body(const ModpackInput& input) { return record_body(input); }

json::Value new_modpack_version_body(const NewModpackVersion& version) { return record_body(version); }

bool modpack_slug_fits_path(std::string_view slug) {
  // The dot names need their own test because the sanitizer keeps dots. "a/b" is refused because
  // it would shrink to "ab".
  return !slug.empty() && slug != "." && slug != ".." && sanitize_path_segment(slug) == slug;
}

ApiResult<std::vector<Modpack>> modpacks(ApiClient& client) {
  return request_json<std::vector<Modpack>>(client, Method::get, "/modpacks", std::nullopt, std::nullopt);
}

ApiResult<Modpack> modpack(ApiClient& client, std::string_view slug) {
  // A slug with dropped characters is not refused here: "a/b" requests "ab". Callers that need an
  // exact match can test modpack_slug_fits_path first.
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
  // The argument alone chooses between creating and updating. input.slug only reaches the body, so
  // it may differ from the slug in the path.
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
