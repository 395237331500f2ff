/*
 * Turns a described pack into what a server would publish. serve_pack() puts the files on the fake
 * server and builds the manifest from them; publish_pack() then serves that manifest, signed, at
 * its API path.
 */
#include "tests/support/modpack/modpack_fixture.hpp"

#include <fmt/format.h>

#include <span>

#include "core/download/digest.hpp"
#include "core/json/json.hpp"
#include "core/json/writer.hpp"
#include "tests/support/modpack/signing.hpp"

namespace qm::test {

core::Manifest serve_pack(FakeHttpServer& files, const Pack& pack) {
  core::Manifest manifest{.format = 1,
                          .modpack = pack.modpack,
                          .version = pack.version,
                          .minecraft = pack.minecraft,
                          .loader = pack.loader,
                          .files = {},
                          .published_at = std::nullopt,
                          .server = std::nullopt};
  for (const PackFile& file : pack.files) {
    // Version "1.0" and file "mods/a.jar" give "/files/1.0/mods/a.jar", so two versions can hold
    // different bodies for one path.
    const std::string path = fmt::format("/files/{}/{}", pack.version, file.path);
    files.answer(path, Answer::with_body(200, file.body));
    // Digest and size come from the very body that is served, so a download matches unless a test
    // changes one side.
    manifest.files.push_back(core::ManifestFile{.path = file.path,
                                                .url = files.url(path),
                                                .sha256 = sha256_hex(file.body),
                                                .size = file.body.size(),
                                                .optional = file.optional,
                                                .default_on = file.default_on});
  }
  if (pack.server) manifest.server = core::ManifestServer{pack.server->slug, pack.server->address, pack.server->port};
  return manifest;
}

std::string manifest_text(const core::Manifest& manifest) { return json::to_json(manifest); }

std::string signed_manifest_json(std::string_view text) {
  const TestSigner signer;
  std::string out = R"({"manifest":)";
  // The manifest travels as a JSON string, not as an object: unquoting it gives back exactly the
  // bytes that were signed.
  json::append_quoted(out, text);
  out += fmt::format(R"(,"signature":"{}","key_id":"{}"}})", signer.sign_base64(text), signer.key_id);
  return out;
}

std::string manifest_api_path(std::string_view slug, std::string_view version) {
  return fmt::format("/api/v1/modpacks/{}/versions/{}/manifest", slug, version);
}

// `path_version` sets only the address asked for; the manifest and the file addresses keep
// pack.version, so the two may differ. The returned manifest is the one served.
core::Manifest publish_pack(FakeHttpServer& server, const Pack& pack, std::string_view path_version) {
  auto manifest = serve_pack(server, pack);
  server.answer(manifest_api_path(pack.modpack, path_version),
                Answer::with_body(200, signed_manifest_json(manifest_text(manifest))));
  return manifest;
}

}  // namespace qm::test
