// install_loader_profile against a loopback metadata service and Maven repository, with a
// temporary data folder: the saved form, when the saved copy is used, and every failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/loaders/profiles.hpp"
#include "tests/loaders/loader_fixtures.hpp"

namespace {

using namespace qm::core;
using qm::test::Answer;
using qm::test::FakeHttpServer;
using qm::test::read_file;
using qm::test::replace_all;
using qm::test::TempDir;
using qm::test::write_file;
namespace fs = std::filesystem;

// Runs install_loader_profile from request to saved file. A complete saved copy ends the call at
// once; otherwise the profile is fetched, libraries with a URL but no SHA-1 get one from the
// repository, and the result is written under versions in the data folder. The ProfileInstall
// fixture owns the server and the folder, so request counts and file contents show which of these
// steps ran. Answers have to be registered before the install call that needs them.
constexpr const char* real_id = "fabric-loader-0.15.6-1.20.4";
// The game version comes before the loader version here, the reverse of their order in the id. The
// leading part has to match the service paths set in services_at.
constexpr const char* real_profile_path = "/fabric/v2/versions/loader/1.20.4/0.15.6/profile/json";
constexpr const char* intermediary_sha1_path = "/maven/net/fabricmc/intermediary/1.20.4/intermediary-1.20.4.jar.sha1";
constexpr const char* loader_sha1_path = "/maven/net/fabricmc/fabric-loader/0.15.6/fabric-loader-0.15.6.jar.sha1";
// Upper case on purpose: the installed profile must hold it in lower case.
constexpr const char* intermediary_sha1 = "5A1F9F3B0C8D9E7A6B5C4D3E2F1A0B9C8D7E6F5A";
constexpr const char* loader_sha1 = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c";

// The small profile is bound to game 1.21.1 and loader 0.16.5; install_small has to ask for the
// same pair, or the server has no answer for it.
constexpr const char* small_profile_path = "/fabric/v2/versions/loader/1.21.1/0.16.5/profile/json";
constexpr const char* small_id = "fabric-loader-0.16.5-1.21.1";

TEST(LoaderProfileRecord, RealVersionDocumentsOfEveryLoaderRead) {
  const struct {
    const char* folder;
    const char* file;
    const char* id;
    const char* inherits_from;
    const char* main_class;
    std::size_t libraries;
  } cases[] = {
      {"fabric", "fabric-loader-0.14.21-1.20.1.installed.json", "fabric-loader-0.14.21-1.20.1", "1.20.1",
       "net.fabricmc.loader.impl.launch.knot.KnotClient", 11},
      {"forge", "1.20.1-47.4.10.version.json", "1.20.1-forge-47.4.10", "1.20.1",
       "cpw.mods.bootstraplauncher.BootstrapLauncher", 29},
      {"neoforge", "21.1.248.version.json", "neoforge-21.1.248", "1.21.1", "cpw.mods.bootstraplauncher.BootstrapLauncher",
       47},
  };
  for (const auto& c : cases) {
    // Only the JSON reader is exercised here, on documents from three loaders, so one
    // LoaderProfile type has to fit them all. The library counts would reveal entries lost while
    // reading.
    const auto profile = qm::json::read<LoaderProfile>(qm::test::real_document(c.folder, c.file));
    ASSERT_TRUE(profile) << c.file << ": " << profile.error().to_string();
    EXPECT_EQ(profile->id, c.id);
    EXPECT_EQ(profile->inherits_from, c.inherits_from);
    EXPECT_EQ(profile->main_class, c.main_class);
    EXPECT_EQ(profile->libraries.size(), c.libraries) << c.file;
    EXPECT_TRUE(profile->arguments) << c.file;
  }
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and no
// recorded requests. Within one test both carry over between install calls, which the tests of
// saved copies rely on.
class ProfileInstall : public testing::Test {
 protected:
  // The closing slash is needed because the repository address replaced in the real reply ends in
  // one as well.
  std::string maven() const { return server.url("/maven/"); }
  // The id is the one made from the requested loader and versions, which may differ from the id
  // written inside the document.
  fs::path saved_path(const std::string& id) const { return data.path() / "versions" / id / (id + ".json"); }

  // The real reply, its libraries' repository moved to the loopback server.
  void serve_real_profile() {
    const std::string reply = qm::test::real_document("fabric", "fabric-loader-0.15.6-1.20.4.profile.json");
    // Without this replacement the checksum requests would go to the public repository instead of
    // the loopback server.
    server.answer(real_profile_path, Answer::with_body(200, replace_all(reply, "https://maven.fabricmc.net/", maven())));
    // The two checksum files differ in form: this one has a file name after the hash, the next is
    // the bare hash without a line end.
    server.answer(intermediary_sha1_path,
                  Answer::with_body(200, fmt::format("{}  intermediary-1.20.4.jar\n", intermediary_sha1)));
    server.answer(loader_sha1_path, Answer::with_body(200, loader_sha1));
  }
  std::string real_golden() const { return replace_all(qm::test::test_data(std::string(real_id) + ".json"), "@MAVEN@", maven()); }

  // A profile whose libraries are given as JSON texts, "@MAVEN@" standing for the loopback repository.
  void serve_small_profile(const std::vector<std::string>& libraries, const std::string& path = small_profile_path) {
    std::string list;
    for (const auto& library : libraries) list += (list.empty() ? "" : ", ") + library;
    // Doubled braces are literal braces to fmt. The library texts come in as arguments, so their
    // own braces are left alone, and @MAVEN@ is replaced only after they are in place.
    const std::string body = fmt::format(R"({{"id": "{}", "inheritsFrom": "1.21.1", "mainClass": "M", "libraries": [{}]}})",
                                         small_id, list);
    server.answer(path, Answer::with_body(200, replace_all(body, "@MAVEN@", maven())));
  }

  std::expected<LoaderProfile, CoreError> install(std::string_view game, std::string_view loader_version,
                                                  MetaLoader loader = MetaLoader::fabric) {
    // Each call gets a new client, so nothing but the server and the data folder links one install
    // to the next.
    return install_loader_profile(qm::test::loopback_client(), qm::test::services_at(server), data.path(), game,
                                  loader_version, loader);
  }
  std::expected<LoaderProfile, CoreError> install_real() { return install("1.20.4", "0.15.6"); }
  std::expected<LoaderProfile, CoreError> install_small() { return install("1.21.1", "0.16.5"); }

  FakeHttpServer server;
  TempDir data;
};

TEST_F(ProfileInstall, RealProfileIsSavedPrettyWithItsMissingChecksumsFilledIn) {
  serve_real_profile();
  const auto profile = install_real();
  ASSERT_TRUE(profile) << profile.error().message();

  // Compared as whole text, so indentation, key order and line ends of the saved form count too.
  EXPECT_EQ(read_file(saved_path(real_id)), real_golden());
  EXPECT_EQ(server.requests_to(real_profile_path).size(), 1u);
  EXPECT_EQ(server.requests_to(intermediary_sha1_path).size(), 1u);
  EXPECT_EQ(server.requests_to(loader_sha1_path).size(), 1u);
  // One profile and two checksums: the six libraries that arrived with a SHA-1 caused no request.
  EXPECT_EQ(server.requests().size(), 3u);

  EXPECT_EQ(profile->id, real_id);
  EXPECT_EQ(profile->inherits_from, "1.20.4");
  EXPECT_EQ(profile->main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  ASSERT_EQ(profile->libraries.size(), 8u);
  EXPECT_EQ(profile->libraries[0].sha1, "aa205cf0a06dbd8e04ece91c0b37c3f5d567546a");
  EXPECT_EQ(profile->libraries[6].sha1, "5a1f9f3b0c8d9e7a6b5c4d3e2f1a0b9c8d7e6f5a");
  EXPECT_EQ(profile->libraries[7].sha1, loader_sha1);
  // Only the hash is filled in; a size missing from the reply stays missing.
  EXPECT_EQ(profile->libraries[7].size, std::nullopt);
  // Reading the file back must give the returned value, since a later install answers from that
  // file alone.
  const auto reread = qm::json::read<LoaderProfile>(read_file(saved_path(real_id)));
  ASSERT_TRUE(reread) << reread.error().to_string();
  EXPECT_EQ(*reread, *profile);
}

TEST_F(ProfileInstall, ACompleteSavedProfileIsReturnedWithoutAnyRequestOrRewrite) {
  serve_real_profile();
  ASSERT_TRUE(install_real());
  const auto requests = server.requests().size();
  const auto again = install_real();
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(server.requests().size(), requests);

  // A copy in another form stays exactly as it is.
  const std::string compact = qm::json::to_json(*again);
  write_file(saved_path(real_id), compact);
  const auto from_compact = install_real();
  ASSERT_TRUE(from_compact) << from_compact.error().message();
  EXPECT_EQ(*from_compact, *again);
  EXPECT_EQ(read_file(saved_path(real_id)), compact);
  EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(ProfileInstall, IncompleteOrBrokenSavedCopiesAreFetchedAgainAndRewritten) {
  serve_real_profile();
  ASSERT_TRUE(install_real());
  const std::string complete = read_file(saved_path(real_id));
  // Removes the whole line with its break and comma, so the copy stays valid JSON and lacks
  // nothing but one hash.
  const std::string one_missing = replace_all(complete, "\n      \"sha1\": \"aa205cf0a06dbd8e04ece91c0b37c3f5d567546a\",", "");
  // Guards the test itself: if the saved layout changed, nothing would be replaced and the case
  // would try a complete copy.
  ASSERT_NE(one_missing, complete);
  const struct {
    const char* what;
    std::string saved;
  } cases[] = {
      {"one library without sha1", one_missing},
      {"an older installer's copy without hashes",
       qm::test::real_document("fabric", "fabric-loader-0.14.21-1.20.1.installed.json")},
      {"a write cut short", complete.substr(0, complete.size() / 2)},
      {"an empty file", ""},
      {"not a profile", R"({"id": "x"})"},
  };
  for (const auto& c : cases) {
    write_file(saved_path(real_id), c.saved);
    // Counted afresh in each round because the server keeps the requests of the earlier ones;
    // exactly one more profile request is expected.
    const auto before = server.requests_to(real_profile_path).size();
    const auto profile = install_real();
    ASSERT_TRUE(profile) << c.what << ": " << profile.error().message();
    EXPECT_EQ(server.requests_to(real_profile_path).size(), before + 1) << c.what;
    // Each round must restore the first file exactly, whatever the damaged copy held, including
    // the copy that belongs to other versions.
    EXPECT_EQ(read_file(saved_path(real_id)), complete) << c.what;
  }
}

TEST_F(ProfileInstall, ALibraryWithNeitherUrlNorSha1KeepsTheProfileIncomplete) {
  // The first library offers no place to get a hash from. That is no error, but it leaves the
  // saved copy incomplete for good, so the next call cannot use it.
  serve_small_profile({R"({"name": "a.b:made-here:1"})", R"({"name": "a.b:c:1", "url": "@MAVEN@", "size": 12})"});
  server.answer("/maven/a/b/c/1/c-1.jar.sha1", Answer::with_body(200, "ABCDEF0123456789abcdef0123456789ABCDEF01"));
  for (std::size_t call = 1; call <= 2; ++call) {
    const auto profile = install_small();
    ASSERT_TRUE(profile) << profile.error().message();
    EXPECT_EQ(profile->libraries[0].sha1, std::nullopt);
    EXPECT_EQ(profile->libraries[1].sha1, "abcdef0123456789abcdef0123456789abcdef01");
    EXPECT_EQ(server.requests_to(small_profile_path).size(), call);
    // Each call costs one profile and one checksum request, 2 after the first call and 4 after the
    // second. The hash found in the first call does not spare the second its request.
    EXPECT_EQ(server.requests().size(), 2 * call);
  }
}

TEST_F(ProfileInstall, AProfileWithoutArgumentsOrLibrariesIsWrittenWithNullAndAnEmptyList) {
  server.answer(small_profile_path, Answer::with_body(200, R"({"mainClass": "a.B", "id": "given", "inheritsFrom": "1.21.1", "type": "release"})"));
  const auto profile = install_small();
  ASSERT_TRUE(profile) << profile.error().message();
  // The keys follow the record's order and not the reply's, and the unknown \"type\" is gone. The
  // file lies under the requested id although the document calls itself \"given\".
  EXPECT_EQ(read_file(saved_path(small_id)),
            "{\n  \"id\": \"given\",\n  \"inheritsFrom\": \"1.21.1\",\n  \"mainClass\": \"a.B\",\n"
            "  \"arguments\": null,\n  \"libraries\": []\n}");
  // With no libraries there are no checksums to ask for, so the profile request is the only one.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ProfileInstall, QuiltProfilesComeFromTheQuiltServiceUnderTheirOwnId) {
  const std::string path = "/quilt/v3/versions/loader/1.21.1/0.26.0/profile/json";
  // The address is replaced over the finished text, as a raw string literal cannot take it in.
  server.answer(path, Answer::with_body(200, replace_all(R"({"id": "quilt-loader-0.26.0-1.21.1", "inheritsFrom": "1.21.1",
      "mainClass": "Q", "arguments": {"game": [], "jvm": ["-Dx=1"]},
      "libraries": [{"name": "org.quiltmc:quilt-loader:0.26.0", "url": "@MAVEN@"}]})",
                                                        "@MAVEN@", maven())));
  const std::string sha1_path = "/maven/org/quiltmc/quilt-loader/0.26.0/quilt-loader-0.26.0.jar.sha1";
  server.answer(sha1_path, Answer::with_body(200, "00112233445566778899aabbccddeeff00112233\n"));

  const auto profile = install("1.21.1", "0.26.0", MetaLoader::quilt);
  ASSERT_TRUE(profile) << profile.error().message();
  EXPECT_EQ(server.requests_to(path).size(), 1u);
  EXPECT_EQ(server.requests_to(sha1_path).size(), 1u);
  // The loader kind chooses both the service asked and the start of the folder name.
  EXPECT_TRUE(fs::exists(saved_path("quilt-loader-0.26.0-1.21.1")));
  EXPECT_FALSE(fs::exists(saved_path(small_id)));
  EXPECT_EQ(profile->arguments, (Arguments{{}, {Argument(std::string("-Dx=1"))}}));
}

TEST_F(ProfileInstall, NoMoreThanEightChecksumRequestsAreOpenAtOnce) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable arrived_cv;
    std::size_t arrived = 0;
  };
  // Shared, because the answer functions are stored in the server, a fixture member that outlives
  // this test body.
  auto gate = std::make_shared<Gate>();
  std::vector<std::string> libraries;
  for (int i = 0; i < 12; ++i) {
    // This text goes through fmt itself, so its braces are doubled here, unlike in the other
    // library texts.
    libraries.push_back(fmt::format(R"({{"name": "g:lib{}:1", "url": "@MAVEN@"}})", i));
    // Each answer waits until eight requests have come in, so a sequential fetch shows as one at
    // a time and an unbounded one as twelve.
    server.answer_with(fmt::format("/maven/g/lib{0}/1/lib{0}-1.jar.sha1", i), [gate, i](const qm::test::RecordedRequest&) {
      // The lock protects the count. Waiting on the condition variable releases it, otherwise the
      // second request could not be counted while the first one waits.
      std::unique_lock lock(gate->mutex);
      ++gate->arrived;
      gate->arrived_cv.notify_all();
      // The first eight requests let each other go; the remaining four find the count already at
      // eight and pass at once. The time limit makes a fetch with fewer open requests end in a
      // failed expectation instead of hanging.
      gate->arrived_cv.wait_for(lock, std::chrono::seconds(5), [&] { return gate->arrived >= 8; });
      // The index as 40 hex digits, so library 11 gets 39 zeros and a b. Every library thus has
      // its own valid hash.
      return Answer::with_body(200, fmt::format("{:040x}", i));
    });
  }
  serve_small_profile(libraries);

  const auto profile = install_small();
  ASSERT_TRUE(profile) << profile.error().message();
  EXPECT_EQ(server.peak_in_flight(), 8u);
  // Twelve checksums and the profile itself.
  EXPECT_EQ(server.requests().size(), 13u);
  ASSERT_EQ(profile->libraries.size(), 12u);
  // Answers may finish in any order; each hash still has to land in the library it was asked for.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(profile->libraries[i].sha1, fmt::format("{:040x}", i)) << i;
}

TEST_F(ProfileInstall, ABadChecksumFileFailsAndWritesNothing) {
  const std::string url = server.url("/maven/a/b/c/1/c-1.jar.sha1");
  // In turn 39 digits, 40 characters ending in a letter that is no hex digit, an empty file and 41
  // digits.
  for (const std::string body : {"0123456789abcdef0123456789abcdef0123456", "0123456789abcdef0123456789abcdef0123456g", "",
                                 "0123456789abcdef0123456789abcdef012345678"}) {
    // The first library's checksum is good, which shows that one success does not lead to a partly
    // filled profile being saved.
    serve_small_profile({R"({"name": "a.b:ok:1", "url": "@MAVEN@"})", R"({"name": "a.b:c:1", "url": "@MAVEN@"})"});
    server.answer("/maven/a/b/ok/1/ok-1.jar.sha1", Answer::with_body(200, "0123456789abcdef0123456789abcdef01234567"));
    server.answer("/maven/a/b/c/1/c-1.jar.sha1", Answer::with_body(200, body));
    const auto profile = install_small();
    ASSERT_FALSE(profile) << body;
    ASSERT_TRUE(profile.error().is<err::LaunchFailed>()) << profile.error().message();
    EXPECT_EQ(profile.error().message(), "could not start the game: bad checksum file " + url);
    // Not even the folder exists, so it may be made only after all checksums have been accepted.
    EXPECT_FALSE(fs::exists(data.path() / "versions")) << body;
  }
}

TEST_F(ProfileInstall, FailuresLeaveAnEarlierSavedCopyAsItWas) {
  // The library without a SHA-1 makes this copy incomplete. A complete one would be returned
  // before any request, and none of the failures below could occur.
  const std::string old_copy = R"({"id": "old", "inheritsFrom": "1.21.1", "mainClass": "M", "libraries": [{"name": "a:b:1"}]})";
  // Declared before the table, which puts its address into a library, and alive until the last
  // install has run.
  qm::test::RefusingPort refused;
  const struct {
    const char* what;
    std::vector<std::string> libraries;
    Answer profile_answer;
    Answer checksum_answer;
    std::string message;
  } cases[] = {
      {"profile 404", {}, Answer::with_body(404, "{}"), {},
       fmt::format("network error: HTTP status client error (404 Not Found) for url ({})", server.url(small_profile_path))},
      {"profile 503", {}, Answer::with_body(503, "{}"), {},
       fmt::format("network error: HTTP status server error (503 Service Unavailable) for url ({})",
                   server.url(small_profile_path))},
      {"checksum 404", {R"({"name": "a.b:c:1", "url": "@MAVEN@"})"}, {}, Answer::with_body(404, ""),
       fmt::format("network error: HTTP status client error (404 Not Found) for url ({})",
                   server.url("/maven/a/b/c/1/c-1.jar.sha1"))},
      {"checksum host unreachable", {fmt::format(R"({{"name": "a.b:c:1", "url": "{}/m"}})", refused.base_url())}, {}, {},
       "network error: error sending request for url"},
      {"bad coordinate", {R"({"name": "a.b:c", "url": "@MAVEN@"})"}, {}, {}, "unsupported loader: bad coordinate a.b:c"},
  };
  for (const auto& c : cases) {
    // Written anew in each round, so that a round which spoiled the file cannot affect the next.
    write_file(saved_path(small_id), old_copy);
    serve_small_profile(c.libraries);
    // The good profile is registered first and replaced only in the rounds about an HTTP error on
    // the profile. In the others it has to arrive intact for the checksum step to be reached.
    if (c.profile_answer.status != 200) server.answer(small_profile_path, c.profile_answer);
    server.answer("/maven/a/b/c/1/c-1.jar.sha1", c.checksum_answer);
    const auto profile = install_small();
    ASSERT_FALSE(profile) << c.what;
    // Only the start is compared, since the message for a refused connection goes on after the
    // words given in the table.
    EXPECT_THAT(profile.error().message(), testing::StartsWith(c.message)) << c.what;
    EXPECT_EQ(read_file(saved_path(small_id)), old_copy) << c.what;
  }
}

TEST_F(ProfileInstall, ReplyThatIsNoProfileIsANetworkDecodeError) {
  // In turn: no mainClass, libraries as an object, arguments as a string, an empty body and an
  // array. Leaving out libraries or arguments altogether is accepted, but a wrong type is not.
  for (const std::string body : {R"({"id": "x", "inheritsFrom": "1"})", R"({"id": "x", "inheritsFrom": "1", "mainClass": "M", "libraries": {}})",
                                 R"({"id": "x", "inheritsFrom": "1", "mainClass": "M", "arguments": "x"})", "", "[1]"}) {
    server.answer(small_profile_path, Answer::with_body(200, body));
    const auto profile = install_small();
    ASSERT_FALSE(profile) << body;
    ASSERT_TRUE(profile.error().is<err::Network>()) << profile.error().message();
    // All of these come with status 200, so the error kind is what separates an unreadable reply
    // from a failed transfer.
    EXPECT_EQ(profile.error().get<err::Network>()->error.kind, qm::net::HttpErrorKind::decode) << body;
    EXPECT_FALSE(fs::exists(saved_path(small_id))) << body;
  }
}

TEST_F(ProfileInstall, VersionsFromOutsideMustEachBeOnePathComponent) {
  // Both versions become part of a request path and of a folder name, so separators, parent steps,
  // a drive-like colon and empty text are refused. A bad game version and a bad loader version
  // give different errors.
  const struct {
    const char* game;
    const char* loader;
    const char* message;
  } cases[] = {
      {"../1.21.1", "0.16.5", "unknown Minecraft version: ../1.21.1"},
      {"..", "0.16.5", "unknown Minecraft version: .."},
      {"", "0.16.5", "unknown Minecraft version: "},
      {"1.21.1", "../../x", "unsupported loader: bad loader version ../../x"},
      {"1.21.1", "..", "unsupported loader: bad loader version .."},
      {"1.21.1", "a\\b", "unsupported loader: bad loader version a\\b"},
      {"1.21.1", "c:x", "unsupported loader: bad loader version c:x"},
      {"1.21.1", "", "unsupported loader: bad loader version "},
  };
  for (const auto& c : cases) {
    const auto profile = install(c.game, c.loader);
    ASSERT_FALSE(profile) << c.game << " " << c.loader;
    EXPECT_EQ(profile.error().message(), c.message);
  }
  // Checked once after all cases: the refusal must come before the first request and before any
  // folder is made.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(fs::is_empty(data.path()));
}

TEST_F(ProfileInstall, AFolderThatCannotBeMadeIsAnIoErrorNamingIt) {
  serve_small_profile({});
  // A plain file under this name makes it impossible to create the folder below it. The profile
  // has no libraries, so the install gets as far as saving without a checksum request.
  write_file(data.path() / "versions", "a file where the folder belongs");
  const auto profile = install_small();
  ASSERT_FALSE(profile);
  const auto* io = profile.error().get<err::Io>();
  ASSERT_NE(io, nullptr) << profile.error().message();
  // The error names the full folder that was wanted, not the file that stands in the way.
  EXPECT_EQ(io->path, data.path() / "versions" / small_id);
}

}  // namespace
