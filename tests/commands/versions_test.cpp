// minecraft_versions and loader_versions against loopback game and loader services: the filter,
// the order and form of the answers, the four loader names, and failures mapped to their codes.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "tests/support/desktop/state_fixture.hpp"

namespace {

using qm::desktop::Answer;
using qm::desktop::CommandError;
using qm::desktop::Ok;
using qm::desktop::Refusal;
using qm::test::FakeHttpServer;
using qm::test::StateFixture;
using ServerAnswer = qm::test::Answer;

// A single loopback server stands in for the game service and all the loader services, which
// differ only by path, and services_at points a fixture at it. Each test scripts upstream bodies
// in their own formats, calls a command through the dispatcher, and compares the shorter list that
// comes back. Small helpers build the longer upstream bodies, so the expected replies can be
// checked against them entry by entry. Service failures surface as CommandError with a code,
// unreadable arguments as Refusal.
constexpr const char* manifest_path = "/mc/game/version_manifest_v2.json";

// Doubled braces are how fmt writes a single one. The values go in unescaped, so they must not
// contain quotes or backslashes. The url, time, sha1 and complianceLevel fields are extra: the
// replies keep only the id, the type under the name kind, and the release time.
std::string entry(const char* id, const char* type, const char* release_time) {
  return fmt::format(R"({{"id":"{}","type":"{}","url":"https://x/{}.json","time":"t","releaseTime":"{}",)"
                     R"("sha1":"0000000000000000000000000000000000000000","complianceLevel":1}})",
                     id, type, id, release_time);
}

// The entries are not sorted by date: 24w14a from April 2024 stands before 1.21 from June, and
// b1.7.3 from 2011 before 1.20.1 from 2023. A command that sorted them would give a different
// reply. The bare date 2011-07-07 shows that the release time is passed on as text, not parsed and
// rewritten.
std::string manifest() {
  return R"({"latest":{"release":"1.21","snapshot":"24w14a"},"versions":[)" +
         entry("24w14a", "snapshot", "2024-04-03T12:00:00+00:00") + "," +
         entry("1.21", "release", "2024-06-13T08:24:03+00:00") + "," + entry("b1.7.3", "old_beta", "2011-07-07") +
         "," + entry("1.20.1", "release", "2023-06-12T13:25:51+00:00") + "," +
         entry("rd-132211", "old_alpha", "2009-05-13T20:11:00+00:00") + "]}";
}

TEST(MinecraftVersions, ReleasesOnlyOrEveryEntryInTheManifestsOrder) {
  FakeHttpServer server;
  server.answer(manifest_path, ServerAnswer::with_body(200, manifest()));
  StateFixture fixture(qm::test::services_at(server));

  // Of the five entries only the two of type release remain; both old kinds are dropped together
  // with the snapshot.
  EXPECT_EQ(fixture.call("minecraft_versions", R"({"includeSnapshots":false})"),
            Answer(Ok{R"([{"id":"1.21","kind":"release","releaseTime":"2024-06-13T08:24:03+00:00"},)"
                      R"({"id":"1.20.1","kind":"release","releaseTime":"2023-06-12T13:25:51+00:00"}])"}));
  EXPECT_EQ(fixture.call("minecraft_versions", R"({"includeSnapshots":true})"),
            Answer(Ok{R"([{"id":"24w14a","kind":"snapshot","releaseTime":"2024-04-03T12:00:00+00:00"},)"
                      R"({"id":"1.21","kind":"release","releaseTime":"2024-06-13T08:24:03+00:00"},)"
                      R"({"id":"b1.7.3","kind":"old_beta","releaseTime":"2011-07-07"},)"
                      R"({"id":"1.20.1","kind":"release","releaseTime":"2023-06-12T13:25:51+00:00"},)"
                      R"({"id":"rd-132211","kind":"old_alpha","releaseTime":"2009-05-13T20:11:00+00:00"}])"}));
  // Nothing is kept between calls.
  EXPECT_EQ(server.requests_to(manifest_path).size(), 2u);

  // The flag has no default, so leaving it out is a refusal rather than a list of releases.
  const auto no_flag = fixture.call("minecraft_versions", "{}");
  ASSERT_TRUE(std::holds_alternative<Refusal>(no_flag));
}

TEST(MinecraftVersions, AMissingManifestIsNotFoundAndAnUnreachableServiceOffline) {
  FakeHttpServer server;
  // Nothing is scripted for the manifest, so the request reaches a live server that has nothing at
  // that path. That must stay distinct from having no connection at all.
  StateFixture missing(qm::test::services_at(server));
  const auto not_found = missing.call("minecraft_versions", R"({"includeSnapshots":false})");
  ASSERT_TRUE(std::holds_alternative<CommandError>(not_found)) << testing::PrintToString(not_found);
  EXPECT_EQ(std::get<CommandError>(not_found).code, "not_found");

  qm::test::RefusingPort refusing;
  auto services = qm::test::services_at(server);
  // Only the manifest's base address moves to the refusing port, so the failure can come from
  // nowhere else.
  services.core.game.version_manifest_base = refusing.base_url();
  StateFixture unreachable(services);
  const auto offline = unreachable.call("minecraft_versions", R"({"includeSnapshots":false})");
  ASSERT_TRUE(std::holds_alternative<CommandError>(offline)) << testing::PrintToString(offline);
  EXPECT_EQ(std::get<CommandError>(offline).code, "offline");
  EXPECT_TRUE(std::get<CommandError>(offline).message.starts_with("network error: ")) << std::get<CommandError>(offline).message;
}

// Two builds for 1.20.1 and one for 1.20.2, oldest first, each with the game version in front of
// the loader version.
std::string forge_metadata() {
  return "<metadata><versioning><versions>"
         "<version>1.20.1-47.1.0</version><version>1.20.1-47.2.0</version><version>1.20.2-48.0.0</version>"
         "</versions></versioning></metadata>";
}

TEST(LoaderVersions, AsksEachFamilysServiceAndAnswersItsListInOrder) {
  FakeHttpServer server;
  server.answer("/fabric/v2/versions/loader/1.20.1",
                ServerAnswer::with_body(200, R"([{"loader":{"version":"0.15.11","stable":true},"intermediary":{}},)"
                                             R"({"loader":{"version":"0.16.0-beta.1","stable":false}}])"));
  server.answer("/quilt/v3/versions/loader/1.20.1",
                ServerAnswer::with_body(200, R"([{"loader":{"version":"0.26.0-beta.1"}},{"loader":{"version":"0.25.0"}}])"));
  server.answer("/forge/net/minecraftforge/forge/maven-metadata.xml", ServerAnswer::with_body(200, forge_metadata()));
  server.answer("/neoforge/api/maven/versions/releases/net/neoforged/neoforge",
                ServerAnswer::with_body(200, R"({"versions":["20.1.5","21.1.1","21.1.2-beta"]})"));
  StateFixture fixture(qm::test::services_at(server));

  // Fabric's stable flags are the service's own. Quilt sends none, so the suffix decides:
  // 0.26.0-beta.1 is unstable, 0.25.0 stable. Forge keeps the entries starting with 1.20.1-, cuts
  // that prefix off and turns the order round, giving 47.2.0 and then 47.1.0. NeoForge for game
  // 1.21.1 keeps the 21.1 versions, drops 20.1.5 and reverses as well. The object form
  // {"fabric":null} names the same loader as the plain string.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"loader":"fabric","gameVersion":"1.20.1"})",
       R"([{"version":"0.15.11","stable":true},{"version":"0.16.0-beta.1","stable":false}])"},
      {R"({"loader":{"fabric":null},"gameVersion":"1.20.1"})",
       R"([{"version":"0.15.11","stable":true},{"version":"0.16.0-beta.1","stable":false}])"},
      {R"({"loader":"quilt","gameVersion":"1.20.1"})",
       R"([{"version":"0.26.0-beta.1","stable":false},{"version":"0.25.0","stable":true}])"},
      {R"({"loader":"forge","gameVersion":"1.20.1"})",
       R"([{"version":"47.2.0","stable":true},{"version":"47.1.0","stable":true}])"},
      {R"({"loader":"neoForge","gameVersion":"1.21.1"})",
       R"([{"version":"21.1.2-beta","stable":false},{"version":"21.1.1","stable":true}])"},
      // The Fabric service does not know the game version.
      {R"({"loader":"fabric","gameVersion":"0.0.1"})", "[]"},
  };
  for (const auto& [args, reply] : cases) EXPECT_EQ(fixture.call("loader_versions", args), Answer(Ok{reply})) << args;
}

// Matching is exact to the letter: neoForge is accepted, neoforge is not. The fixture needs no
// server, because the name is refused while the arguments are being read.
TEST(LoaderVersions, RefusesLoaderNamesWithOtherCapitalsNamingTheFourAccepted) {
  StateFixture fixture;
  for (const char* name : {"Fabric", "neoforge", "vanilla"}) {
    EXPECT_EQ(fixture.call("loader_versions", fmt::format(R"({{"loader":"{}","gameVersion":"1.20.1"}})", name)),
              Answer(Refusal{fmt::format("invalid args `loader` for command `loader_versions`: unknown variant `{}`, "
                                         "expected one of `fabric`, `quilt`, `neoForge`, `forge`",
                                         name)}))
        << name;
  }
}

// A 500 has to stay an error. Were it turned into an empty list, as an unknown Fabric game version
// is, a caller could not tell a failing service from a game version without loaders.
TEST(LoaderVersions, AServiceErrorIsAnErrorWithItsCode) {
  FakeHttpServer server;
  server.answer("/quilt/v3/versions/loader/1.20.1", ServerAnswer::with_body(500, "down"));
  StateFixture fixture(qm::test::services_at(server));
  const auto answer = fixture.call("loader_versions", R"({"loader":"quilt","gameVersion":"1.20.1"})");
  ASSERT_TRUE(std::holds_alternative<CommandError>(answer)) << testing::PrintToString(answer);
  EXPECT_EQ(std::get<CommandError>(answer).code, "download");
}

}  // namespace
