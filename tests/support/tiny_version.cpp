/*
 * Serves one small game version from a fake server and puts the files of an earlier install on
 * disk. The constructor builds the documents from the leaves up, because each carries the SHA-1 of
 * the one below it: asset, index, version document, manifest. services() points the manifest,
 * asset and Java bases at that same server, so the addresses answer only while the TinyVersion
 * lives. save_document and place_java fill a data folder without asking the server.
 */
#include "tests/support/tiny_version.hpp"

#include <fmt/format.h>

#include "core/json/json.hpp"
#include "tests/support/installer_jars.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

namespace fs = std::filesystem;

namespace {

std::string text(std::string_view value) { return json::to_json(std::string(value)); }

}  // namespace

TinyVersion::TinyVersion(std::optional<std::string> java_version, bool listed) {
  const std::string jar = "not much of a game";
  const std::string asset = "a sound";
  const std::string asset_hash = sha1_hex(asset);
  const std::string index = fmt::format(R"({{"objects":{{"a.ogg":{{"hash":"{}","size":{}}}}}}})", asset_hash,
                                        asset.size());
  server.answer("/tiny/client.jar", Answer::with_body(200, jar));
  server.answer("/tiny/index.json", Answer::with_body(200, index));
  // Assets are addressed by hash: the folder is its first two hex digits, the file name the whole
  // hash.
  server.answer(fmt::format("/assets/{}/{}", asset_hash.substr(0, 2), asset_hash), Answer::with_body(200, asset));
  // The javaVersion fragment brings its own leading comma, so leaving it out still gives valid
  // JSON.
  document = fmt::format(
      R"({{"id":"{}","type":"release","mainClass":"tiny.Main","assets":"1",)"
      R"("downloads":{{"client":{{"sha1":"{}","size":{},"url":{}}}}},)"
      R"("assetIndex":{{"id":"1","sha1":"{}","size":{},"totalSize":{},"url":{}}}{}}})",
      tiny_id, sha1_hex(jar), jar.size(), text(server.url("/tiny/client.jar")), sha1_hex(index), index.size(),
      asset.size(), text(server.url("/tiny/index.json")),
      java_version ? fmt::format(R"(,"javaVersion":{})", *java_version) : "");
  server.answer("/tiny/9.9.json", Answer::with_body(200, document));
  // With `listed` false the entry keeps the document's address and hash but carries the id 1.0, so
  // a search for 9.9 finds nothing.
  const std::string entry = fmt::format(
      R"({{"id":"{}","type":"release","url":{},"time":"t","releaseTime":"t","sha1":"{}"}})",
      listed ? tiny_id : "1.0", text(server.url("/tiny/9.9.json")), sha1_hex(document));
  server.answer("/mc/game/version_manifest_v2.json",
                Answer::with_body(200, fmt::format(R"({{"latest":{{"release":"x","snapshot":"x"}},"versions":[{}]}})",
                                                   entry)));
}

core::Services TinyVersion::services() const {
  return core::Services{
      .game = {.version_manifest_base = server.base_url(), .asset_objects_base = server.url("/assets")},
      .loaders = {},
      .java = {.adoptium_base = server.base_url()},
  };
}

void TinyVersion::save_document(const fs::path& data_dir) const {
  fs::create_directories(data_dir / "versions" / tiny_id);
  write_file(data_dir / "versions" / tiny_id / fmt::format("{}.json", tiny_id), document);
}

fs::path place_java(const fs::path& data_dir, unsigned major, bool executable, const platform::Platform& platform) {
  const fs::path java =
      data_dir / "java" / std::to_string(major) / "bin" / std::string(platform::java_executable_name(platform));
  fs::create_directories(java.parent_path());
  if (executable) {
    fs::copy_file(QM_QUICK_JAVA, java, fs::copy_options::overwrite_existing);
  } else {
    write_file(java, "not a program");
    // Without an execute bit the system refuses to start the file, though it exists at the
    // expected path.
    fs::permissions(java, fs::perms::owner_read | fs::perms::owner_write);
  }
  return java;
}

}  // namespace qm::test
