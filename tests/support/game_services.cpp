/*
 * Scripts a loopback HTTP server with a game version, its libraries and assets, a Java runtime and
 * mod loaders, so that an install can run against it. The constructor serves the version and the
 * runtime; loaders are added by later calls. Documents are built from the inside out: a file is
 * served first, its hash and size go into the document listing it, and the version document's own
 * hash goes into the manifest. A file changed after its hash was taken would no longer match the
 * document that names it.
 */
#include "tests/support/game_services.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "core/java/adoptium.hpp"
#include "core/json/json.hpp"
#include "core/launch/natives.hpp"
#include "core/paths.hpp"
#include "tests/support/installer_jars.hpp"
#include "tests/support/java_processor.hpp"
#include "tests/support/archive_maker.hpp"
#include "tests/support/runtime_helpers.hpp"
#include "tests/support/fake_game.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

namespace {

using core::ArchiveKind;

// The versions are written out here, while serve_forge formats game_version and forge_version into
// its documents, so a change of version has to be made in both places.
constexpr const char* forge_installer =
    "/forge/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar";

// The result is a JSON string with its quotes and escapes, so the templates below leave the quotes
// out around a placeholder filled by it.
std::string text(std::string_view value) { return json::to_json(std::string(value)); }

// "org.lwjgl:lwjgl:3.3.1:natives-linux" gives "natives-linux".
std::string classifier_of(std::string_view name) {
  // The classifier follows the third colon. A name with fewer colons gives an empty string, which
  // library_jar treats as an ordinary library.
  std::size_t colons = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && ++colons == 3) return std::string(name.substr(i + 1));
  }
  return {};
}

// The library file that a natives jar of this classifier holds, below the os and processor folders
// as the real ones do: "linux/x64/org/lwjgl/liblwjgl.so", "windows/x64/org/lwjgl/lwjgl.dll".
std::string natives_entry(std::string_view classifier, std::string_view short_name) {
  // Prefixes are compared, so a classifier with a suffix, such as "natives-windows-x86", still
  // lands in the x64 folder. Whatever matches neither prefix gets the Linux form.
  if (classifier.starts_with("natives-windows")) return fmt::format("windows/x64/org/lwjgl/{}.dll", short_name);
  if (classifier.starts_with("natives-macos")) return fmt::format("macos/x64/org/lwjgl/lib{}.dylib", short_name);
  return fmt::format("linux/x64/org/lwjgl/lib{}.so", short_name);
}

// A jar of its own for each library, so that each has its own SHA-1.
std::string library_jar(const core::Library& library) {
  std::vector<ArchiveEntry> entries{ArchiveEntry::file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n")};
  if (const auto classifier = classifier_of(library.name); classifier.starts_with("natives-")) {
    // "org.lwjgl:lwjgl:3.3.1:natives-linux" is cut to "lwjgl:3.3.1:natives-linux" and then to
    // "lwjgl", which gives the file name liblwjgl.so.
    const auto artifact = library.name.substr(library.name.find(':') + 1);
    const auto short_name = artifact.substr(0, artifact.find(':'));
    // The full library name is the file's content, which makes the jar's bytes differ from those
    // of other libraries.
    entries.push_back(ArchiveEntry::file(natives_entry(classifier, short_name), library.name));
  } else {
    entries.push_back(ArchiveEntry::file("qm/library.txt", library.name));
  }
  return make_archive(ArchiveKind::zip, entries);
}

// Registers the bytes and returns the artifact that describes them, so hash, size and URL agree
// with what the server sends. The URL path is built before `path` is moved into the result.
core::Artifact served_artifact(FakeHttpServer& server, std::string path, const std::string& bytes) {
  const std::string url_path = "/libraries/" + path;
  server.answer(url_path, Answer::with_body(200, bytes));
  return core::Artifact{std::move(path), sha1_hex(bytes), bytes.size(), server.url(url_path)};
}

// Natives of the older kind: a classifier chosen by os with "${arch}" in it, and an exclude list.
core::Library legacy_natives_library(FakeHttpServer& server) {
  core::Library library;
  library.name = "qm.test:legacy-natives:1.0";
  // Both maps are optional and must hold a value before the loop can insert through them.
  library.natives = std::map<std::string, std::string>{};
  library.downloads.classifiers = std::map<std::string, core::Artifact>{};
  for (const auto& os : {platform::linux_x86_64(), platform::windows_x86_64()}) {
    // The manifest's text marks it as the entry that the exclude list below must keep from being
    // extracted.
    const std::string jar =
        make_archive(ArchiveKind::zip, {ArchiveEntry::file("META-INF/MANIFEST.MF", "excluded"),
                                        ArchiveEntry::file(native_library_file("legacy64", os), "legacy natives")});
    // "${arch}" stays literal here and is for the reader to fill in. With 64 in its place,
    // "natives-linux-${arch}" becomes "natives-linux-64", the key under which the jar is listed
    // below.
    library.natives->emplace(os.os, "natives-" + os.os + "-${arch}");
    library.downloads.classifiers->emplace(
        "natives-" + os.os + "-64",
        served_artifact(server, fmt::format("qm/test/legacy-natives/1.0/legacy-natives-1.0-natives-{}-64.jar", os.os),
                        jar));
  }
  library.extract = core::ExtractRules{{"META-INF/"}};
  return library;
}

std::string manifest_json(const std::string& url, const std::string& sha1) {
  // Doubled braces are fmt's escape for a single one. The game version fills the release, the
  // snapshot and the only entry's id, so the "latest" names point at a version that is in the
  // list.
  return fmt::format(R"({{"latest":{{"release":"{0}","snapshot":"{0}"}},"versions":[{{"id":"{0}","type":"release",)"
                     R"("url":{1},"time":"2023-06-12T12:42:00+00:00","releaseTime":"2023-06-12T12:42:00+00:00",)"
                     R"("sha1":"{2}","complianceLevel":1}}]}})",
                     game_version, text(url), sha1);
}

std::string maven_library(const FakeHttpServer& server, std::string_view name, const std::string* hashed_bytes) {
  // The URL is the repository's root, not the file's: "qm.fake:loader:1.0" is found below it as
  // qm/fake/loader/1.0/loader-1.0.jar. Null bytes leave hash and size out of the entry, the form
  // that serve_fabric uses for the loader.
  if (!hashed_bytes) return fmt::format(R"({{"name":"{}","url":{}}})", name, text(server.url("/maven/")));
  return fmt::format(R"({{"name":"{}","url":{},"sha1":"{}","size":{}}})", name, text(server.url("/maven/")),
                     sha1_hex(*hashed_bytes), hashed_bytes->size());
}

const std::string& loader_guava_bytes() {
  // Built once, so the served file and the hash in the loader profiles come from the same bytes.
  static const std::string bytes = make_archive(ArchiveKind::zip, {ArchiveEntry::file("qm/guava.txt", "guava 32")});
  return bytes;
}

// The runtime archive of this platform and its name: on Linux a tar.gz whose java hands over to the
// machine's JDK (quick to pack, and the game runs for real), on Windows a ZIP with the stand-in java.exe.
const std::pair<std::string, std::string>& runtime_archive() {
  // Packed on first use and kept for the whole run, so further FakeGameServices objects reuse it
  // and the returned reference stays valid.
  static const auto archive = [] {
    if (platform::current_platform().os == "windows") {
      return std::pair{std::string("jre17.zip"),
                       make_archive(ArchiveKind::zip, {ArchiveEntry::directory("jdk-17.0.9+9-jre/"),
                                                       ArchiveEntry::directory("jdk-17.0.9+9-jre/bin/"),
                                                       ArchiveEntry::file("jdk-17.0.9+9-jre/bin/java.exe",
                                                                          read_file(test_java()), 0755),
                                                       ArchiveEntry::file("jdk-17.0.9+9-jre/release",
                                                                          "JAVA_VERSION=\"17.0.9\"\n")})};
    }
    // The script needs mode 0755 to be runnable after unpacking. Its exec replaces the shell, so
    // the process started is Java itself with its own exit code, and "$@" keeps arguments with
    // spaces whole.
    return std::pair{
        std::string("jre17.tar.gz"),
        make_archive(ArchiveKind::tar_gz,
                     {ArchiveEntry::directory("jdk-17.0.9+9-jre/"), ArchiveEntry::directory("jdk-17.0.9+9-jre/bin/"),
                      ArchiveEntry::file("jdk-17.0.9+9-jre/bin/java",
                                         fmt::format("#!/bin/sh\nexec {} \"$@\"\n", test_java().string()), 0755),
                      ArchiveEntry::file("jdk-17.0.9+9-jre/release", "JAVA_VERSION=\"17.0.9\"\n")})};
  }();
  return archive;
}

}  // namespace

FakeGameServices::FakeGameServices() {
  serve_version();
  serve_java();
}

// The manifest and Adoptium bases are the bare server address because their answers are scripted
// under full paths such as /v3/assets/latest/17/hotspot; the others have a prefix of their own.
// Nothing here scripts /quilt or /neoforge, so those requests get 404 until a test adds answers.
core::Services FakeGameServices::services() const {
  return core::Services{
      .game = {.version_manifest_base = server.base_url(), .asset_objects_base = server.url("/assets")},
      .loaders = {.fabric_meta = server.url("/fabric/v2"),
                  .quilt_meta = server.url("/quilt/v3"),
                  .forge_maven = server.url("/forge"),
                  .neoforge_maven = server.url("/neoforge")},
      .java = {.adoptium_base = server.base_url()},
  };
}

void FakeGameServices::serve_version() {
  // Starting from the real document keeps its rules, arguments and library names; the steps below
  // swap in downloads from this server.
  auto parsed = core::parse_version_details(real_fixture("mojang/1.20.1.json"));
  if (!parsed) std::abort();
  core::VersionDetails version = std::move(*parsed);
  for (core::Library& library : version.libraries) {
    auto& artifact = library.downloads.artifact;
    // The path is kept while hash, size and URL are replaced to fit the small jar made here. A
    // library without an artifact or a path is left as it was.
    if (artifact && artifact->path) artifact = served_artifact(server, *artifact->path, library_jar(library));
  }
  version.libraries.push_back(legacy_natives_library(server));
  if (version.logging && version.logging->client) {
    auto& file = version.logging->client->file;
    // Only the URL is changed. Hash and size stay those of the version document, so the fixture
    // must match them byte for byte.
    server.answer("/game/log_configs/" + file.id, Answer::with_body(200, real_fixture("mojang/log_configs/" + file.id)));
    file.url = server.url("/game/log_configs/" + file.id);
  }

  const std::string& client = fake_game_jars().client;
  server.answer("/game/client.jar", Answer::with_body(200, client));
  version.downloads.client = {std::nullopt, sha1_hex(client), client.size(), server.url("/game/client.jar")};
  version.downloads.server = std::nullopt;
  // Fills in version.asset_index, so it has to run before the version is turned into JSON.
  serve_assets(version);

  // Taken after the last edit to the version: this exact text is served, and its SHA-1 goes into
  // the manifest. An edit made later would reach neither.
  version_json = json::to_json(version);
  server.answer("/game/1.20.1.json", Answer::with_body(200, version_json));
  server.answer(manifest_path,
                Answer::with_body(200, manifest_json(server.url("/game/1.20.1.json"), sha1_hex(version_json))));
}

void FakeGameServices::serve_assets(core::VersionDetails& version) {
  std::vector<std::pair<std::string, std::string>> objects;  // name, content
  // The arguments run 1000, 1100, 1200 and so on, so no two sounds are made from the same one.
  for (std::size_t i = 0; i < distinct_assets; ++i) {
    objects.emplace_back(fmt::format("minecraft/sounds/sound{}.ogg", i), incompressible(1000 + i * 100));
  }
  // A second name for the first sound's content has the same hash and URL, so the index lists one
  // name more than there are objects to fetch. It needs distinct_assets to be at least 1.
  objects.emplace_back("minecraft/sounds/again.ogg", objects.front().second);
  std::string index = R"({"objects":{)";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto& [name, content] = objects[i];
    const auto hash = sha1_hex(content);
    // Objects are addressed by content: a hash starting "ab12" is served at /assets/ab/ab12...,
    // with the name appearing only in the index. The repeated sound just sets the same answer
    // again.
    server.answer(fmt::format("/assets/{}/{}", hash.substr(0, 2), hash), Answer::with_body(200, content));
    index += fmt::format(R"({}"{}":{{"hash":"{}","size":{}}})", i ? "," : "", name, hash, content.size());
  }
  index += "}}";
  server.answer("/game/indexes/5.json", Answer::with_body(200, index));
  version.asset_index = {.id = "5", .sha1 = sha1_hex(index), .size = index.size(), .total_size = 0,
                         .url = server.url("/game/indexes/5.json")};
}

std::string native_library_file(std::string_view name, const platform::Platform& platform) {
  if (platform.os == "windows") return fmt::format("{}.dll", name);
  // The platform calls macOS "osx", while the natives classifiers say "macos"; the two spellings
  // are not interchangeable.
  if (platform.os == "osx") return fmt::format("lib{}.dylib", name);
  return fmt::format("lib{}.so", name);
}

std::vector<std::string> foreign_natives_classifiers(const platform::Platform& platform) {
  std::vector<std::string> foreign;
  for (const char* os : {"natives-linux", "natives-windows", "natives-macos"}) {
    // Leaves out the classifier that equals the platform's own. If the platform's classifier is
    // none of these three, all three are returned.
    if (os != core::native_library_classifier(platform)) foreign.emplace_back(os);
  }
  return foreign;
}

void FakeGameServices::serve_java() {
  const auto& [name, archive] = runtime_archive();
  const auto platform = platform::current_platform();
  server.answer("/java/" + name, Answer::with_body(200, archive));
  // The reply is a list with one runtime. Its os and architecture are taken from the current
  // platform so that it suits the machine running the test, and its checksum is a SHA-256, unlike
  // the SHA-1 of the game files.
  server.answer("/v3/assets/latest/17/hotspot",
                Answer::with_body(200, fmt::format(R"([{{"binary":{{"os":"{}","architecture":"{}",)"
                                                   R"("image_type":"jre","package":{{"name":"{}",)"
                                                   R"("link":{},"checksum":"{}","size":{}}}}}}}])",
                                                   core::adoptium_os(platform), core::adoptium_architecture(platform),
                                                   name, text(server.url("/java/" + name)), sha256_hex(archive),
                                                   archive.size())));
}

// A runtime whose java hands over to another program (a shell script: Linux only), for benchmarks
// that run a game of their own through the whole install.
void FakeGameServices::serve_java_running(const std::string& program) {
  // On Linux the constructor has already scripted these two paths through serve_java. Both are set
  // again here, since the checksum and size in the document belong to the new archive.
  const std::string archive = make_archive(
      ArchiveKind::tar_gz,
      {ArchiveEntry::directory("jdk-17.0.9+9-jre/"), ArchiveEntry::directory("jdk-17.0.9+9-jre/bin/"),
       ArchiveEntry::file("jdk-17.0.9+9-jre/bin/java", fmt::format("#!/bin/sh\nexec {} \"$@\"\n", program), 0755),
       ArchiveEntry::file("jdk-17.0.9+9-jre/release", "JAVA_VERSION=\"17.0.9\"\n")});
  server.answer("/java/jre17.tar.gz", Answer::with_body(200, archive));
  server.answer("/v3/assets/latest/17/hotspot",
                Answer::with_body(200, fmt::format(R"([{{"binary":{{"os":"linux","architecture":"x64",)"
                                                   R"("image_type":"jre","package":{{"name":"jre17.tar.gz",)"
                                                   R"("link":{},"checksum":"{}","size":{}}}}}}}])",
                                                   text(server.url("/java/jre17.tar.gz")), sha256_hex(archive),
                                                   archive.size())));
}

void FakeGameServices::serve_loader_libraries() {
  const std::string& loader = fake_game_jars().loader;
  server.answer("/maven/qm/fake/loader/1.0/loader-1.0.jar", Answer::with_body(200, loader));
  // Gives the loader's hash as a separate file, for a profile entry that carries none, as in
  // serve_fabric.
  server.answer("/maven/qm/fake/loader/1.0/loader-1.0.jar.sha1", Answer::with_body(200, sha1_hex(loader)));
  server.answer(std::string("/maven/") + loader_guava, Answer::with_body(200, loader_guava_bytes()));
}

void FakeGameServices::serve_fabric() {
  serve_loader_libraries();
  // The two libraries cover both forms of entry: the loader without hash and size, guava with
  // them. The id puts the loader version before the game version.
  const std::string profile = fmt::format(
      R"({{"id":"fabric-loader-{0}-{1}","inheritsFrom":"{1}","type":"release","mainClass":"{2}",)"
      R"("arguments":{{"game":[],"jvm":["-Dqm.loader=fabric"]}},"libraries":[{3},{4}]}})",
      fabric_version, game_version, loader_main_class, maven_library(server, "qm.fake:loader:1.0", nullptr),
      maven_library(server, "com.google.guava:guava:32.1.2-jre", &loader_guava_bytes()));
  // Here the game version comes first and the loader version second, the reverse of the order in
  // the profile's id.
  server.answer(fmt::format("/fabric/v2/versions/loader/{}/{}/profile/json", game_version, fabric_version),
                Answer::with_body(200, profile));
}

void FakeGameServices::serve_forge() {
  serve_loader_libraries();
  const std::string& processor = processor_jar_bytes();
  server.answer("/maven/qm/test/processor/1.0/processor-1.0.jar", Answer::with_body(200, processor));
  // The first processor writes the GREETING value to forge-processor.txt below ROOT, leaving a
  // file that shows it ran; "made by forge" is the client's value and "no" the server's. The
  // second is limited to the server side and told to fail, so a client install that ignored
  // "sides" would break. {{ROOT}} comes out as {ROOT}, a placeholder for the installer's reader.
  const std::string profile = fmt::format(
      R"({{"spec":1,"json":"/version.json","data":{{"GREETING":{{"client":"'made by forge'","server":"'no'"}}}},)"
      R"("processors":[{{"jar":"qm.test:processor:1.0","args":["--write","{{ROOT}}/forge-processor.txt","{{GREETING}}"]}},)"
      R"({{"jar":"qm.test:processor:1.0","sides":["server"],"args":["--fail","1"]}}],)"
      R"("libraries":[{{"name":"qm.test:processor:1.0","downloads":{{"artifact":{{)"
      R"("path":"qm/test/processor/1.0/processor-1.0.jar","url":{},"sha1":"{}","size":{}}}}}}}]}})",
      text(server.url("/maven/qm/test/processor/1.0/processor-1.0.jar")), sha1_hex(processor), processor.size());
  const std::string version = fmt::format(
      R"({{"id":"{0}-forge-{1}","inheritsFrom":"{0}","mainClass":"{2}",)"
      R"("arguments":{{"game":["--launchTarget","forgeclient"],"jvm":["-Dqm.loader=forge"]}},"libraries":[{3},{4}]}})",
      game_version, forge_version, loader_main_class, maven_library(server, "qm.fake:loader:1.0", &fake_game_jars().loader),
      maven_library(server, "com.google.guava:guava:32.1.2-jre", &loader_guava_bytes()));
  // version.json sits at the jar's root, where the profile's "json" member points. The jar is made
  // last because it holds both documents, and its SHA-1 is then served beside it.
  const std::string installer = installer_jar(profile, {ArchiveEntry::file("version.json", version)});
  server.answer(forge_installer, Answer::with_body(200, installer));
  server.answer(std::string(forge_installer) + ".sha1", Answer::with_body(200, sha1_hex(installer)));
}

std::vector<std::string> FakeGameServices::requested_paths() const {
  // Follows the order of the server's record and keeps repeats, so a file fetched twice is listed
  // twice; queries are not included.
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) paths.push_back(request.path);
  return paths;
}

}  // namespace qm::test
