#pragma once
// Modpacks for the tests: files served by a loopback server, the manifest that lists them, signed
// with the tests' key and answered at the community API's manifest path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/modpack/manifest/manifest.hpp"
#include "tests/support/digests.hpp"
#include "tests/support/fake_http_server.hpp"

namespace qm::test {


struct PackFile {
  std::string path{};
  std::string body{};
  bool optional = false;
  std::optional<bool> default_on{};
};

struct PackServer {
  std::string slug;
  std::string address;
  std::uint16_t port = 0;
};

struct Pack {
  std::string modpack = "skyblock";
  std::string version = "1.0.0";
  std::string minecraft = "1.20.1";
  core::ManifestLoader loader{"fabric", "0.14.21"};
  std::vector<PackFile> files{};
  std::optional<PackServer> server{};
};

// Serves each file's body at "/files/<version>/<path>" and gives the manifest naming those URLs.
core::Manifest serve_pack(FakeHttpServer& files, const Pack& pack);

// The manifest's text as the API sends it for signing.
std::string manifest_text(const core::Manifest& manifest);

// {"manifest", "signature", "key_id"} of the text, signed with the tests' key.
std::string signed_manifest_json(std::string_view text);

// "/api/v1/modpacks/<slug>/versions/<version>/manifest".
std::string manifest_api_path(std::string_view slug, std::string_view version);

// Serves the pack's files and its signed manifest under `path_version` ("latest" or the version).
core::Manifest publish_pack(FakeHttpServer& server, const Pack& pack, std::string_view path_version);

}  // namespace qm::test
