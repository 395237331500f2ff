/*
 * Runs install_forge against a fake HTTP server and a temporary data folder, then checks the files
 * left on disk, the events on the channel and the requests the server saw. The fixture publishes a
 * small installer jar whose processors append a word to log.txt, so that file shows which steps
 * ran and in what order. Most tests call serve_installer() first and install() after it, and some
 * install twice to see what is reused. fetch_sha1 is also tested alone, without the fixture.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/fs.hpp"
#include "core/json/json.hpp"
#include "core/forge/forge.hpp"
#include "core/forge/maven_sha1.hpp"
#include "core/forge/processor_text.hpp"
#include "tests/support/installer_jars.hpp"
#include "tests/support/java_processor.hpp"
#include "tests/support/runtime_helpers.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
using namespace qm::test;
namespace fs = std::filesystem;

// Maven layout below the `/forge` prefix that the fixture gives as forge_maven: the dots of the
// group become slashes, then come artifact, version and a file named artifact-version-classifier.
constexpr const char* installer_path =
    "/forge/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar";
constexpr const char* processor_path = "/maven/qm/test/processor/1.0/processor-1.0.jar";
constexpr const char* extra_path = "/maven/qm/test/extra/1.0/extra-1.0.jar";
const std::string extra_bytes = "extra library";

// Doubled braces print as single ones: (1, 3) gives
// {"event":"install","data":{"stage":"processors","done":1,"total":3}}. Tests compare the whole
// string, so key order and spacing count.
std::string processors_event(std::uint64_t done, std::uint64_t total) {
  return fmt::format(R"({{"event":"install","data":{{"stage":"processors","done":{},"total":{}}}}})", done, total);
}

// Totals come before the done counts, both for files and for bytes, unlike processors_event(),
// which takes `done` first.
std::string files_event(std::uint64_t total, std::uint64_t done, std::uint64_t total_bytes, std::uint64_t done_bytes) {
  return fmt::format(R"({{"event":"install","data":{{"stage":"files","total_files":{},"done_files":{},)"
                     R"("total_bytes":{},"done_bytes":{}}}}})",
                     total, done, total_bytes, done_bytes);
}

// Returns the value as a JSON string with its quotes and escapes, so templates must not put quotes
// around the `{}` it fills.
std::string text(std::string_view value) { return qm::json::to_json(std::string(value)); }

// `sides` and `outputs` are pasted in as raw JSON, while `args` are plain strings that get quoted
// here. Placeholders such as {ROOT} survive because they arrive as values and not as part of the
// format string.
std::string processor_json(std::string_view sides, std::vector<std::string> args, std::string outputs = "{}") {
  std::vector<std::string> quoted;
  for (const auto& arg : args) quoted.push_back(text(arg));
  return fmt::format(R"({{"jar":"qm.test:processor:1.0","sides":{},"args":[{}],"outputs":{}}})", sides,
                     fmt::join(quoted, ","), outputs);
}

class ForgeInstallTest : public testing::Test {
 protected:
  ForgeInstallTest() {
    server.answer(processor_path, Answer::with_body(200, processor_jar_bytes()));
    server.answer(extra_path, Answer::with_body(200, extra_bytes));
  }

  // The long form of a library entry, with path, URL, digest and size all stated. version_json()
  // names the same jar in the short form, without a size.
  std::string processor_library() const {
    return fmt::format(R"({{"name":"qm.test:processor:1.0","downloads":{{"artifact":{{)"
                       R"("path":"qm/test/processor/1.0/processor-1.0.jar","url":{},"sha1":"{}","size":{}}}}}}})",
                       text(server.url(processor_path)), sha1_hex(processor_jar_bytes()), processor_jar_bytes().size());
  }

  // Three client processors around a server-only one; the second fails when asked to.
  std::string install_profile(bool second_fails = false) const {
    // The first step declares an output: out/a.txt with the SHA-1 of "hello", which is the client
    // value of GREETING. That lets a later run see that the step is already done. The other steps
    // declare none. A "sides" of null applies to the client as well, so three of the four count.
    const std::vector<std::string> processors{
        processor_json("null", {"--append", "{ROOT}/log.txt", "one", "--write", "{ROOT}/out/a.txt", "{GREETING}"},
                       fmt::format(R"({{"{{ROOT}}/out/a.txt":"'{}'"}})", sha1_hex("hello"))),
        processor_json(R"(["server"])", {"--append", "{ROOT}/log.txt", "server"}),
        second_fails ? processor_json(R"(["client"])", {"--fail", "3"})
                     : processor_json(R"(["client","server"])", {"--append", "{ROOT}/log.txt", "two"}),
        processor_json("null", {"--append", "{ROOT}/log.txt", "three", "--record", "{ROOT}/record.txt", "{PATCH}"}),
    };
    // The forge client jar is listed with an empty URL, since a processor is meant to make it. The
    // install must neither try to download it nor fail because it is absent.
    return fmt::format(
        R"({{"spec":1,"json":"/version.json","data":{{"GREETING":{{"client":"'hello'","server":"'bye'"}},)"
        R"("PATCH":{{"client":"/data/client.lzma","server":"/data/server.lzma"}}}},)"
        R"("processors":[{}],"libraries":[{},{{"name":"net.minecraftforge:forge:1.20.1-47.2.0:client",)"
        R"("downloads":{{"artifact":{{"path":"net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-client.jar",)"
        R"("url":"","sha1":"{}","size":0}}}}}}]}})",
        fmt::join(processors, ","), processor_library(), sha1_hex("made by a processor"));
  }

  // Its first library names the processor jar again, in the loader style.
  std::string version_json() const {
    // Here `url` is only the Maven root, and the rest of the path follows from the name: "/maven/"
    // plus qm/test/processor/1.0/processor-1.0.jar is processor_path again.
    return fmt::format(
        R"({{"id":"1.20.1-forge-47.2.0","inheritsFrom":"1.20.1","mainClass":"cpw.mods.bootstraplauncher.BootstrapLauncher",)"
        R"("libraries":[{{"name":"qm.test:processor:1.0","url":{},"sha1":"{}"}},)"
        R"({{"name":"qm.test:extra:1.0","url":{},"sha1":"{}"}}]}})",
        text(server.url("/maven/")), sha1_hex(processor_jar_bytes()), text(server.url("/maven/")),
        sha1_hex(extra_bytes));
  }

  // Keeps the jar's bytes in `installer` for later comparison and serves them with a matching
  // checksum in the "digest  filename" form. Calling it again replaces both answers, which is how
  // a test swaps in another installer. Entry names have no leading slash, though the profile
  // writes "/data/client.lzma".
  void serve_installer(const std::string& profile, const std::string& version) {
    installer = installer_jar(profile, {ArchiveEntry::file("version.json", version),
                                        ArchiveEntry::file("data/client.lzma", "client patch"),
                                        ArchiveEntry::file("data/server.lzma", "server patch")});
    server.answer(installer_path, Answer::with_body(200, installer));
    server.answer(std::string(installer_path) + ".sha1",
                  Answer::with_body(200, sha1_hex(installer) + "  forge-1.20.1-47.2.0-installer.jar\n"));
  }

  // Each call makes a new reporter on the same channel, so messages pile up over several installs
  // in one test unless they are cleared.
  std::expected<LoaderProfile, CoreError> install(ForgeInstall what) {
    InstallReporter reporter{channel};
    return install_forge(client, services, what, reporter);
  }
  std::expected<LoaderProfile, CoreError> install() { return install(forge_1_20_1()); }

  // Returns a new value on each call, so a test can change the loader or the versions before
  // handing it to install().
  ForgeInstall forge_1_20_1() const {
    return {.data_dir = data.path(), .game_version = "1.20.1", .loader = MavenLoader::forge,
            .loader_version = "47.2.0", .java = test_java(), .platform = qm::platform::current_platform(), .parallel = 0};
  }

  // Named by the launcher's own id, forge-1.20.1-47.2.0, and not by the id inside version.json,
  // which is 1.20.1-forge-47.2.0.
  fs::path version_dir() const { return data / "versions" / "forge-1.20.1-47.2.0"; }
  fs::path document() const { return version_dir() / "forge-1.20.1-47.2.0.json"; }
  fs::path marker() const { return version_dir() / ".installed"; }
  fs::path installer_file() const {
    return data / "libraries/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar";
  }
  // A missing log reads as an empty string, so no processor having run is not an error here.
  std::string log() const { return fs::exists(data / "log.txt") ? read_file(data / "log.txt") : ""; }
  // Picks the processor events by their stage text, leaving out the file events sent before them.
  std::vector<std::string> processor_events() const {
    std::vector<std::string> events;
    for (const auto& message : channel.messages) {
      if (message.find(R"("stage":"processors")") != std::string::npos) events.push_back(message);
    }
    return events;
  }

  FakeHttpServer server;
  TempDir data;
  qm::net::HttpClient client;
  // Uses server.url(), so `server` must stay declared above it: members are initialised in the
  // order of declaration.
  LoaderServices services{.fabric_meta = "", .quilt_meta = "", .forge_maven = server.url("/forge"),
                          .neoforge_maven = server.url("/neo")};
  RecordingChannel channel;
  std::string installer;
};

TEST_F(ForgeInstallTest, InstallsEndToEndAndIsRecognisedWithoutNetworkNextTime) {
  serve_installer(install_profile(), version_json());
  const auto profile = install();
  ASSERT_TRUE(profile) << profile.error().message();
  EXPECT_EQ(profile->id, "1.20.1-forge-47.2.0");
  EXPECT_EQ(profile->inherits_from, "1.20.1");
  // These are the two libraries of the version document; those of the install profile are needed
  // only for installing and are not added.
  EXPECT_EQ(profile->libraries.size(), 2u);

  const auto jar_size = processor_jar_bytes().size();
  // Two files, because the processor jar is named in both documents but counted once, and the
  // client jar without a URL is left out. The byte total is the processor jar alone, as the extra
  // library states no size. Processors count to 3 without the server-only one, starting with an
  // event for 0 done.
  EXPECT_EQ(channel.messages,
            (std::vector<std::string>{files_event(2, 1, jar_size, jar_size), files_event(2, 2, jar_size, jar_size),
                                      processors_event(0, 3), processors_event(1, 3), processors_event(2, 3),
                                      processors_event(3, 3)}));
  EXPECT_EQ(log(), "one\ntwo\nthree\n");
  EXPECT_EQ(read_file(data / "out" / "a.txt"), "hello");
  // The data file was extracted into the work folder for the processors, which is gone now.
  EXPECT_EQ(split_lines(read_file(data / "record.txt")).at(2), path_text(version_dir() / "installer/data/client.lzma"));

  // The document is stored byte for byte as it was in the jar, not written anew from the parsed
  // profile.
  EXPECT_EQ(read_file(document()), version_json());
  EXPECT_EQ(read_file(marker()), "ok");
  EXPECT_EQ(read_file(installer_file()), installer);
  EXPECT_FALSE(fs::exists(version_dir() / "installer"));
  EXPECT_EQ(read_file(data / "libraries/qm/test/extra/1.0/extra-1.0.jar"), extra_bytes);
  EXPECT_FALSE(fs::exists(data / "libraries/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-client.jar"));
  EXPECT_EQ(server.requests_to(processor_path).size(), 1u);
  EXPECT_EQ(server.requests_to(std::string(installer_path) + ".sha1").size(), 1u);

  // Counting requests of every kind shows that the second install sends none, not even the one for
  // the checksum.
  const auto requests = server.requests().size();
  channel.messages.clear();
  const auto again = install();
  ASSERT_TRUE(again) << again.error().message();
  // This profile was read back from the saved document and must equal the one from the first
  // install.
  EXPECT_EQ(*again, *profile);
  EXPECT_EQ(server.requests().size(), requests);
  EXPECT_TRUE(channel.messages.empty());
  EXPECT_EQ(log(), "one\ntwo\nthree\n");
}

TEST_F(ForgeInstallTest, AFailingSecondProcessorLeavesNoMarkerAndTheNextRunResumes) {
  serve_installer(install_profile(true), version_json());
  const auto failed = install();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(),
            "could not start the game: installer step qm.test:processor:1.0 failed: e1 | e2 | e3");
  // An event follows each step that succeeds, so the count stops at 1 of 3 when the second step
  // fails.
  EXPECT_EQ(processor_events(), (std::vector<std::string>{processors_event(0, 3), processors_event(1, 3)}));
  EXPECT_EQ(log(), "one\n");
  // The document and the marker are written after the processors. A failed run therefore has
  // neither and cannot be taken for an installed version, while the work folder stays.
  EXPECT_FALSE(fs::exists(document()));
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_EQ(read_file(version_dir() / "installer" / "data" / "client.lzma"), "client patch");

  // A mended installer: the first processor's output is current, so only the other two run.
  serve_installer(install_profile(), version_json());
  const auto mended = install();
  ASSERT_TRUE(mended) << mended.error().message();
  // A second run of the first step would have added another "one". It was skipped because
  // out/a.txt still has the declared SHA-1.
  EXPECT_EQ(log(), "one\ntwo\nthree\n");
  EXPECT_EQ(read_file(marker()), "ok");
}

TEST_F(ForgeInstallTest, AMarkerCountsOnlyWithADocumentThatParses) {
  serve_installer(install_profile(), version_json());
  // No document, an empty one, valid JSON that lacks required fields, and text that is not JSON.
  // In each case the marker alone must not count.
  const std::optional<std::string> documents[] = {std::nullopt, "", R"({"id":"x"})", "{not json"};
  for (const auto& document_bytes : documents) {
    // Only the version folder is cleared between rounds; the installer and the libraries stay from
    // the round before.
    fs::remove_all(version_dir());
    fs::create_directories(version_dir());
    write_file(marker(), "ok");
    if (document_bytes) write_file(document(), *document_bytes);
    // Taken anew in each round because the server's count keeps growing. One more checksum request
    // is the sign that a full install began.
    const auto before = server.requests_to(std::string(installer_path) + ".sha1").size();
    const auto profile = install();
    ASSERT_TRUE(profile) << profile.error().message();
    EXPECT_EQ(server.requests_to(std::string(installer_path) + ".sha1").size(), before + 1);
    EXPECT_EQ(read_file(document()), version_json());
    EXPECT_EQ(read_file(marker()), "ok");
  }

  // A document without a marker is installed again too.
  fs::remove(marker());
  const auto before = server.requests().size();
  ASSERT_TRUE(install());
  EXPECT_GT(server.requests().size(), before);
  EXPECT_EQ(read_file(marker()), "ok");
}

TEST_F(ForgeInstallTest, AVersionEntryThatIsNoProfileFailsBeforeAnyLibrary) {
  serve_installer(install_profile(), R"({"id":"1.20.1-forge-47.2.0","mainClass":"x"})");
  const auto result = install();
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().is<err::Json>()) << result.error().message();
  // Column 44 is the closing brace of the 44-character document: the missing field is noticed once
  // the object ends.
  EXPECT_EQ(result.error().message(), "invalid JSON: missing field `inheritsFrom` at line 1 column 44");
  // Shows the order of work: the installer is saved and its data files are extracted, then the
  // version document is parsed, and only after that are libraries fetched.
  EXPECT_EQ(read_file(installer_file()), installer);
  EXPECT_TRUE(fs::exists(version_dir() / "installer" / "data" / "client.lzma"));
  EXPECT_TRUE(server.requests_to(processor_path).empty());
  EXPECT_TRUE(channel.messages.empty());
}

TEST_F(ForgeInstallTest, WithoutClientProcessorsOneEventOfNothingIsSent) {
  // The only processor is for the server and would fail if it ran, so a successful install proves
  // that it was skipped.
  const std::string profile = fmt::format(R"({{"processors":[{}],"libraries":[]}})",
                                          processor_json(R"(["server"])", {"--fail", "1"}));
  serve_installer(profile, R"({"id":"f","inheritsFrom":"1.20.1","mainClass":"m"})");
  const auto result = install();
  ASSERT_TRUE(result) << result.error().message();
  // With no libraries there is no files event, but the processor stage still reports itself once,
  // as 0 of 0.
  EXPECT_EQ(channel.messages, std::vector<std::string>{processors_event(0, 0)});
  EXPECT_EQ(read_file(marker()), "ok");
  EXPECT_TRUE(result->libraries.empty());
}

TEST_F(ForgeInstallTest, AnInstallerAlreadyPresentIsFetchedOnlyWhenItsSha1Differs) {
  const std::string profile = R"({"libraries":[]})";
  const std::string version = R"({"id":"f","inheritsFrom":"1.20.1","mainClass":"m"})";
  serve_installer(profile, version);
  // Put in place before the first install with the right bytes, so fetching the checksum is enough
  // to accept it.
  put_jar(installer_file(), installer);
  ASSERT_TRUE(install());
  EXPECT_TRUE(server.requests_to(installer_path).empty());
  EXPECT_EQ(server.requests_to(std::string(installer_path) + ".sha1").size(), 1u);

  // Without this the install would count as complete and return before looking at the installer
  // file.
  fs::remove(marker());
  write_file(installer_file(), "an older installer");
  ASSERT_TRUE(install());
  EXPECT_EQ(server.requests_to(installer_path).size(), 1u);
  EXPECT_EQ(read_file(installer_file()), installer);
}

TEST_F(ForgeInstallTest, NeoForgeIsNamedByItsOwnVersionAndFetchedBelowReleases) {
  // A NeoForge id and coordinate leave out the game version, while Forge joins it to the loader
  // version: 1.20.1-47.2.0.
  EXPECT_EQ(forge_version_id(MavenLoader::neoforge, "1.21.1", "21.1.77"), "neoforge-21.1.77");
  EXPECT_EQ(forge_installer_coordinate(MavenLoader::neoforge, "1.21.1", "21.1.77"),
            "net.neoforged:neoforge:21.1.77:installer");
  EXPECT_EQ(forge_version_id(MavenLoader::forge, "1.20.1", "47.2.0"), "forge-1.20.1-47.2.0");
  EXPECT_EQ(forge_installer_coordinate(MavenLoader::forge, "1.20.1", "47.2.0"),
            "net.minecraftforge:forge:1.20.1-47.2.0:installer");

  // The Maven root given in services is "/neo"; the "releases" part is added by the install.
  const std::string path = "/neo/releases/net/neoforged/neoforge/21.1.77/neoforge-21.1.77-installer.jar";
  const std::string version = R"({"id":"neoforge-21.1.77","inheritsFrom":"1.21.1","mainClass":"m"})";
  const std::string jar = installer_jar("{}", {ArchiveEntry::file("version.json", version)});
  server.answer(path, Answer::with_body(200, jar));
  // Whitespace before the digest, here a line break and two spaces, has to be skipped.
  server.answer(path + ".sha1", Answer::with_body(200, "\n  " + sha1_hex(jar)));
  auto neoforge = forge_1_20_1();
  neoforge.loader = MavenLoader::neoforge;
  neoforge.game_version = "1.21.1";
  neoforge.loader_version = "21.1.77";
  const auto result = install(neoforge);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(read_file(data / "versions/neoforge-21.1.77/neoforge-21.1.77.json"), version);
  EXPECT_EQ(read_file(data / "versions/neoforge-21.1.77/.installed"), "ok");
  EXPECT_EQ(read_file(data / "libraries/net/neoforged/neoforge/21.1.77/neoforge-21.1.77-installer.jar"), jar);
}

TEST_F(ForgeInstallTest, VersionsThatAreNotPlainNamesFailBeforeAnyRequest) {
  // Both versions become part of folder names and URLs, so separators, colons, ".." and an empty
  // game version are refused. A bad game version is reported as unknown, a bad loader version as
  // unsupported.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"../1.20.1", "47.2.0", "unknown Minecraft version: ../1.20.1"},
      {"1.20.1:evil", "47.2.0", "unknown Minecraft version: 1.20.1:evil"},
      {"", "47.2.0", "unknown Minecraft version: "},
      {"1.20.1", "47.2.0/../../x", "unsupported loader: bad loader version 47.2.0/../../x"},
      {"1.20.1", "47:2", "unsupported loader: bad loader version 47:2"},
      {"1.20.1", "..", "unsupported loader: bad loader version .."},
  };
  for (const auto& [game, loader, message] : cases) {
    auto what = forge_1_20_1();
    what.game_version = game;
    what.loader_version = loader;
    const auto result = install(what);
    ASSERT_FALSE(result) << game << " " << loader;
    EXPECT_EQ(result.error().message(), message);
  }
  // Checked once after the loop, so it covers all the cases: each was turned down before the
  // server was asked for anything.
  EXPECT_TRUE(server.requests().empty());
}

TEST(FetchSha1, ReadsTheFirstWordOfTheChecksumFile) {
  FakeHttpServer server;
  qm::net::HttpClient client;
  const std::string digest = sha1_hex("installer");
  std::string upper = digest;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The first word must be exactly 40 hex digits and comes back in lower case. A SHA-256 has 64,
  // substr(1) leaves 39, and adding "g" makes 40 characters again, but not all of them hex.
  const std::pair<std::string, std::optional<std::string>> bodies[] = {
      {digest + "\n", digest},
      {digest + "  forge-installer.jar\n", digest},
      {upper, digest},
      {"\r\n \t" + digest, digest},
      {"", std::nullopt},
      {" \n\t ", std::nullopt},
      {sha256_hex("installer"), std::nullopt},
      {digest.substr(1), std::nullopt},
      {digest.substr(1) + "g", std::nullopt},
  };
  const std::string url = server.url("/maven/x/installer.jar");
  for (const auto& [body, expected] : bodies) {
    // Replaces the answer at the same path, so each round reads its own body through one URL.
    server.answer("/maven/x/installer.jar.sha1", Answer::with_body(200, body));
    const auto sha1 = fetch_sha1(client, url);
    if (expected) {
      ASSERT_TRUE(sha1) << body << ": " << sha1.error().message();
      EXPECT_EQ(*sha1, *expected);
    } else {
      ASSERT_FALSE(sha1) << body;
      // The message names the jar's URL, without the ".sha1" that was added for the request.
      EXPECT_EQ(sha1.error().message(), fmt::format("could not start the game: bad checksum file for {}", url));
    }
  }
  // Nothing is served at this path, so the failure must stay a network error and not turn into a
  // bad checksum file.
  const auto missing = fetch_sha1(client, server.url("/maven/absent.jar"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is<err::Network>()) << missing.error().message();
}

}  // namespace
