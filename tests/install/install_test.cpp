#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/install/install.hpp"
#include "core/install/files.hpp"
#include "tests/support/runtime_helpers.hpp"
#include "tests/support/fake_http_server.hpp"
#include "tests/support/game_documents.hpp"
#include "core/json/json.hpp"
#include "tests/support/game_events.hpp"
#include "tests/support/tiny_version.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
using namespace qm::test;
using testing::ElementsAre;
namespace fs = std::filesystem;

// Requested below the manifest base address, so pointing that base at the loopback server is
// enough to answer it.
constexpr const char* manifest_path = "/mc/game/version_manifest_v2.json";

// Folder, client and channel last for the whole test. The channel collects the messages of each
// install run through it, so tests that compare the event order install once.
class InstallVersion : public testing::Test {
 protected:
  std::expected<InstalledVersion, CoreError> install(const TinyVersion& tiny, std::string_view id = tiny_id) {
    return install(tiny.services(), id);
  }
  // Takes the services separately so that a test can change one address, such as the manifest's,
  // and leave the rest on the tiny server.
  std::expected<InstalledVersion, CoreError> install(const Services& services, std::string_view id = tiny_id) {
    return install_version(client, data.path(), id, loader::Vanilla{}, 0, qm::platform::current_platform(), channel,
                           services);
  }

  TempDir data;
  qm::net::HttpClient client;
  RecordingChannel channel;
};

TEST_F(InstallVersion, TheJavaMajorComesFromTheDocumentAndIsEightWithoutOne) {
  // Without a Java entry in the document the major is 8; with majorVersion 21 it is 21.
  const std::pair<std::optional<std::string>, unsigned> cases[] = {
      {std::nullopt, 8},
      {R"({"component":"java-runtime-delta","majorVersion":21})", 21},
  };
  // Both runtimes are in place before either case runs, so a wrong choice shows up as the wrong
  // path and not as a failed download.
  const auto java8 = place_java(data.path(), 8);
  const auto java21 = place_java(data.path(), 21);
  for (const auto& [java_version, major] : cases) {
    TinyVersion tiny(java_version);
    const auto installed = install(tiny);
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(installed->java, major == 8 ? java8 : java21);
    EXPECT_EQ(installed->version.id, tiny_id);
    // The runtime found on disk is enough, and the Java service is not asked for a build.
    EXPECT_TRUE(tiny.server.requests_to("/v3/assets/latest/8/hotspot").empty());
  }
  EXPECT_EQ(read_file(data / "versions/9.9/9.9.jar"), "not much of a game");
}

TEST_F(InstallVersion, AManifestOutOfReachFallsBackToTheSavedDocumentWithAWarning) {
  TinyVersion tiny;
  // The fallback reads this copy from the data folder, so it has to be saved before the install
  // starts.
  tiny.save_document(data.path());
  place_java(data.path(), 8);
  RefusingPort refusing;
  auto services = tiny.services();
  // Only the manifest moves to a port that refuses connections. The jar and the other files still
  // come from the tiny server.
  services.game.version_manifest_base = refusing.base_url();
  LogCapture logs;

  const auto installed = install(services);
  ASSERT_TRUE(installed) << installed.error().message();
  const auto warnings = logs.with_message("version manifest unavailable, trying saved JSON", qm::log::Level::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "qm_core::install");
  EXPECT_EQ(warnings[0].field("version"), tiny_id);
  // Falling back does not skip or repeat a stage: the order runs from metadata to done.
  EXPECT_EQ(kind_runs(read_events(channel.messages)),
            (std::vector<std::string>{"install:metadata", "install:files", "install:natives", "install:done"}));
  EXPECT_TRUE(tiny.server.requests_to("/tiny/9.9.json").empty());
  EXPECT_EQ(read_file(data / "versions/9.9/9.9.jar"), "not much of a game");
}

TEST_F(InstallVersion, WithoutManifestAndSavedCopyTheManifestsErrorIsReported) {
  TinyVersion tiny;
  RefusingPort refusing;
  auto services = tiny.services();
  services.game.version_manifest_base = refusing.base_url();
  const auto installed = install(services);
  ASSERT_FALSE(installed);
  // The saved copy is missing too, but its file error would hide the real cause, so the network
  // error from the manifest is the one returned.
  EXPECT_TRUE(installed.error().is<err::Network>()) << installed.error().message();
}

TEST_F(InstallVersion, AnIdTheManifestDoesNotListIsUnknownEvenWithASavedCopy) {
  // The second argument keeps the version out of the manifest, which itself still answers.
  TinyVersion tiny(std::nullopt, false);
  tiny.save_document(data.path());
  const auto installed = install(tiny);
  ASSERT_FALSE(installed);
  // The saved copy stands in for a manifest that cannot be reached, not for one that answers
  // without the id.
  EXPECT_EQ(installed.error().message(), "unknown Minecraft version: 9.9");
  std::vector<std::string> paths;
  for (const auto& request : tiny.server.requests()) paths.push_back(request.path);
  EXPECT_THAT(paths, ElementsAre(manifest_path));
  EXPECT_EQ(kind_runs(read_events(channel.messages)), std::vector<std::string>{"install:metadata"});
  EXPECT_FALSE(fs::exists(data / "versions/9.9/9.9.jar"));
}

TEST_F(InstallVersion, AFailedDownloadEndsTheInstallBeforeNativesAndJava) {
  TinyVersion tiny;
  // The status is 200 and the body is complete, so it is the hash check that stops the install.
  tiny.server.answer("/tiny/client.jar", Answer::with_body(200, "another game"));
  const auto installed = install(tiny);
  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().is<err::HashMismatch>()) << installed.error().message();
  // One download at a time: the game jar fails before the asset has begun, so no item finished.
  EXPECT_EQ(kind_runs(read_events(channel.messages)), std::vector<std::string>{"install:metadata"});
  EXPECT_TRUE(tiny.server.requests_to("/v3/assets/latest/8/hotspot").empty());
}

// The real 1.12.2 document with its logging block as published, everything else it names served
// small by a loopback server (no libraries, an index without objects).
class RealLoggingVersion {
 public:
  RealLoggingVersion() {
    auto parsed = parse_version_details(mojang_document("1.12.2.json"));
    EXPECT_TRUE(parsed);
    version = std::move(*parsed);
    // Without libraries and asset objects, the jar, the index and the logging file are all that is
    // left to fetch for this document.
    version.libraries.clear();
    const std::string jar = "a game";
    const std::string index = R"({"objects":{}})";
    server.answer("/game/client.jar", Answer::with_body(200, jar));
    server.answer("/game/index.json", Answer::with_body(200, index));
    // Hash, size and address are replaced together, because the small bodies have to pass the same
    // checks as real downloads.
    version.downloads = {{std::nullopt, sha1_hex(jar), jar.size(), server.url("/game/client.jar")}, std::nullopt};
    version.asset_index = {"1.12", sha1_hex(index), index.size(), 0, server.url("/game/index.json")};
    auto& file = version.logging.value().client.value().file;
    // Only the address changes. The published hash and size stay, so the real configuration file
    // passes and a changed one does not.
    file.url = server.url(log_path);
  }

  // The document is written out here and not in the constructor, so a test can still edit the
  // version beforehand. Its hash is taken from that same text and goes into the manifest, so an
  // edited document still passes its check. The test itself has to supply the answer for the
  // logging file.
  std::expected<InstalledVersion, CoreError> install(const fs::path& data) {
    const std::string document = qm::json::to_json(version);
    server.answer("/game/1.12.2.json", Answer::with_body(200, document));
    server.answer(manifest_path,
                  Answer::with_body(200, R"({"latest":{"release":"1.12.2","snapshot":"1.12.2"},"versions":[{"id":"1.12.2",)"
                                         R"("type":"release","url":")" + server.url("/game/1.12.2.json") +
                                         R"(","time":"t","releaseTime":"t","sha1":")" + sha1_hex(document) + R"("}]})"));
    place_java(data, 8);
    RecordingChannel channel;
    Services services{.game = {.version_manifest_base = server.base_url(), .asset_objects_base = server.url("/assets")},
                      .loaders = {},
                      .java = {.adoptium_base = server.base_url()}};
    return install_version(loopback_client(), data, "1.12.2", loader::Vanilla{}, 2, qm::platform::current_platform(),
                           channel, services);
  }

  static constexpr const char* log_path = "/game/log_configs/client-1.12.xml";
  FakeHttpServer server;
  VersionDetails version;
};

TEST(InstallLogging, TheClientConfigurationIsFetchedAndCheckedLikeALibrary) {
  const std::string real = mojang_document("log_configs/client-1.12.xml");
  const struct {
    const char* name;
    std::string body;
    bool installs;
  } cases[] = {
      {"the published file", real, true},
      {"another body", real + "<!-- changed -->", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder and server for each case, since a file kept from the first case could satisfy
    // the second without a download.
    TempDir data;
    RealLoggingVersion served;
    served.server.answer(RealLoggingVersion::log_path, Answer::with_body(200, c.body));
    const auto installed = served.install(data.path());
    const fs::path target = data / "assets" / "log_configs" / "client-1.12.xml";
    if (c.installs) {
      ASSERT_TRUE(installed) << installed.error().message();
      EXPECT_EQ(read_file(target), real);
      EXPECT_EQ(installed->version.logging, served.version.logging);
      continue;
    }
    ASSERT_FALSE(installed);
    const auto* mismatch = installed.error().get<err::HashMismatch>();
    ASSERT_NE(mismatch, nullptr) << installed.error().message();
    // The error names the final place below assets/log_configs, and the refused body must not be
    // left there.
    EXPECT_EQ(mismatch->path, target);
    EXPECT_EQ(mismatch->expected, "bd65e7d2e3c237be76cfbef4c2405033d7f91521");
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST(InstallLogging, AnIdThatIsNoPlainNameFailsBeforeAnyFileIsFetched) {
  TempDir data;
  RealLoggingVersion served;
  // Changed before the install call, so the served document and its hash already carry this id.
  served.version.logging->client->file.id = "../../escape.xml";
  served.server.answer(RealLoggingVersion::log_path, Answer::with_body(200, "escaped"));
  // The data folder sits one level inside the temporary one, which leaves room to look for an
  // escaped file. From assets/log_configs, two steps up would land in the data folder itself, and
  // the last two checks cover that place and the one above it.
  const auto installed = served.install(data / "data");
  ASSERT_FALSE(installed);
  const auto* io = installed.error().get<err::Io>();
  ASSERT_NE(io, nullptr) << installed.error().message();
  EXPECT_EQ(io->error, std::errc::invalid_argument);
  EXPECT_TRUE(served.server.requests_to(RealLoggingVersion::log_path).empty());
  // Not even the game jar was requested, so the id has to be checked before the downloads begin.
  EXPECT_TRUE(served.server.requests_to("/game/client.jar").empty());
  EXPECT_FALSE(fs::exists(data / "escape.xml"));
  EXPECT_FALSE(fs::exists(data / "data" / "escape.xml"));
}

TEST_F(InstallVersion, ADocumentWithoutLoggingFetchesNoConfiguration) {
  TinyVersion tiny;
  place_java(data.path(), 8);
  const auto installed = install(tiny);
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_EQ(installed->version.logging, std::nullopt);
  EXPECT_FALSE(fs::exists(data / "assets" / "log_configs"));
}

// The hash is in upper case on purpose, so that a test can see it lowered in the download item.
// Without rules the library applies to each platform.
Library library(std::string name, std::string path, std::vector<Rule> rules = {}) {
  Library made;
  made.name = std::move(name);
  made.downloads.artifact = Artifact{std::move(path), "ABCDEF0123456789ABCDEF0123456789ABCDEF01", 3, "https://host/x.jar"};
  made.rules = std::move(rules);
  return made;
}

// One allow rule bound to a system also shuts out the others, because a platform that no rule
// matches is refused.
Rule only_on(std::string os) { return Rule{RuleAction::allow, OsRule{std::move(os), std::nullopt}, std::nullopt}; }

TEST(LibraryItems, TheRulesDecideForThePlatformAndEachTargetComesOnce) {
  const std::vector<Library> libraries{
      library("a:everywhere:1", "a/everywhere.jar"),
      library("a:mac:1", "a/mac.jar", {only_on("osx")}),
      library("a:windows:1", "a/windows.jar", {only_on("windows")}),
      library("a:again:1", "a/everywhere.jar"),
      library("a:linux:1", "a/linux.jar", {only_on("linux")}),
  };
  const fs::path data = "/data";
  const auto targets = [&](const qm::platform::Platform& platform) {
    // The set remembers targets across calls. Sharing one between platforms would drop
    // everywhere.jar from the second list.
    SeenTargets seen;
    std::vector<fs::path> paths;
    for (const auto& item : library_items(libraries, data, platform, seen)) paths.push_back(item.path);
    return paths;
  };
  EXPECT_THAT(targets(qm::platform::linux_x86_64()),
              ElementsAre(data / "libraries/a/everywhere.jar", data / "libraries/a/linux.jar"));
  EXPECT_THAT(targets(qm::platform::windows_x86_64()),
              ElementsAre(data / "libraries/a/everywhere.jar", data / "libraries/a/windows.jar"));

  SeenTargets seen;
  const auto items = library_items(libraries, data, qm::platform::linux_x86_64(), seen);
  EXPECT_EQ(items.front().hash, "abcdef0123456789abcdef0123456789abcdef01");
  // Of five libraries, the rules drop mac and windows and the repeated path drops one more, which
  // leaves two targets.
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
