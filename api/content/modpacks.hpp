#pragma once
// The modpack catalogue and the staff requests that publish modpacks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/client.hpp"
#include "api/client/error.hpp"
#include "core/json/json.hpp"

namespace qm::api {

// A loader family ("vanilla", "fabric", "quilt", "neoforge", "forge", taken as free text) and version.
struct ModpackLoader {
  std::string kind;
  std::optional<std::string> version;
};
constexpr auto describe(json::Tag<ModpackLoader>) {
  return json::record<ModpackLoader>("ModpackLoader", json::required("kind", &ModpackLoader::kind),
                                     json::defaulted("version", &ModpackLoader::version).omit_when_none());
}

struct ModpackVersion {
  std::string version;
  std::string minecraft_version;
  ModpackLoader loader;
  std::string changelog;
  std::string published_at;
};
constexpr auto describe(json::Tag<ModpackVersion>) {
  return json::record<ModpackVersion>(
      "ModpackVersion", json::required("version", &ModpackVersion::version),
      json::required("minecraft_version", &ModpackVersion::minecraft_version),
      json::required("loader", &ModpackVersion::loader), json::defaulted("changelog", &ModpackVersion::changelog),
      json::required("published_at", &ModpackVersion::published_at));
}

inline bool listed_by_default() { return true; }

struct Modpack {
  std::string slug;
  std::string name;
  std::string description;
  std::optional<std::string> image_url;
  bool listed = true;
  std::optional<ModpackVersion> latest;
  std::vector<ModpackVersion> versions;
};
constexpr auto describe(json::Tag<Modpack>) {
  return json::record<Modpack>(
      "Modpack", json::required("slug", &Modpack::slug), json::required("name", &Modpack::name),
      json::defaulted("description", &Modpack::description), json::optional("image_url", &Modpack::image_url),
      json::defaulted("listed", &Modpack::listed, listed_by_default), json::optional("latest", &Modpack::latest),
      json::defaulted("versions", &Modpack::versions).omit_when_empty());
}

// A manifest as the API hands it out: the text exactly as signed, its signature and the signing
// key's id. Read only, and handed to verify_manifest untouched.
struct SignedManifest {
  std::string manifest;
  std::string signature;  // base64 of the 64-byte Ed25519 signature
  std::string key_id;     // 16 lower-case hex digits
};
constexpr auto describe(json::Tag<SignedManifest>) {
  return json::record<SignedManifest>("SignedManifest", json::required("manifest", &SignedManifest::manifest),
                                      json::required("signature", &SignedManifest::signature),
                                      json::required("key_id", &SignedManifest::key_id));
}

// A modpack as staff save it: the optional fields are left out when none, never sent as null.
struct ModpackInput {
  std::string slug;  // left out when empty
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
  std::optional<bool> listed;
};
constexpr auto describe(json::Tag<ModpackInput>) {
  return json::record<ModpackInput>("ModpackInput", json::defaulted("slug", &ModpackInput::slug).omit_when_empty(),
                                    json::required("name", &ModpackInput::name),
                                    json::optional("description", &ModpackInput::description).omit_when_none(),
                                    json::optional("image_url", &ModpackInput::image_url).omit_when_none(),
                                    json::optional("listed", &ModpackInput::listed).omit_when_none());
}

// One file of a version being published, as staff typed it; the server judges it.
struct NewFile {
  std::string path;
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
};
constexpr auto describe(json::Tag<NewFile>) {
  return json::record<NewFile>("NewFile", json::required("path", &NewFile::path), json::required("url", &NewFile::url),
                               json::required("sha256", &NewFile::sha256), json::required("size", &NewFile::size));
}

// The metadata of a version being published; the files list is always sent, empty or not.
struct NewModpackVersion {
  std::string version;
  std::string minecraft_version;
  ModpackLoader loader;
  std::optional<std::string> changelog;
  std::vector<NewFile> files;
};
constexpr auto describe(json::Tag<NewModpackVersion>) {
  using V = NewModpackVersion;
  return json::record<V>("NewModpackVersion", json::required("version", &V::version),
                         json::required("minecraft_version", &V::minecraft_version),
                         json::required("loader", &V::loader),
                         json::optional("changelog", &V::changelog).omit_when_none(),
                         json::required("files", &V::files));
}

json::Value modpack_input_body(const ModpackInput& input);
json::Value new_modpack_version_body(const NewModpackVersion& version);

// Whether the slug goes into a modpack's path as it is: sanitize_path_segment would change no
// character and leave something, and it is no dot segment, which the path would resolve away.
bool modpack_slug_fits_path(std::string_view slug);

// GET "/modpacks" without a token.
ApiResult<std::vector<Modpack>> modpacks(ApiClient& client);
// GET "/modpacks/{slug}" without a token, the slug reduced by sanitize_path_segment.
ApiResult<Modpack> modpack(ApiClient& client, std::string_view slug);
// GET "/modpacks/{slug}/versions/{version}/manifest" without a token, both reduced by
// sanitize_path_segment. It only transports: verify_manifest checks what comes back.
ApiResult<SignedManifest> fetch_signed_manifest(ApiClient& client, std::string_view slug, std::string_view version);
// GET "/admin/modpacks", unlisted ones included.
ApiResult<std::vector<Modpack>> staff_modpacks(ApiClient& client);
// No slug: POST "/admin/modpacks". A slug, even empty: PUT "/admin/modpacks/{slug}", sanitised.
ApiResult<Modpack> staff_save_modpack(ApiClient& client, const std::optional<std::string>& slug,
                                      const ModpackInput& input);
// POST "/admin/modpacks/{slug}/versions", the slug sanitised.
ApiResult<ModpackVersion> staff_publish_version(ApiClient& client, std::string_view slug,
                                                const NewModpackVersion& version);

}  // namespace qm::api
