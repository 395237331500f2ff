// fetch_loader_versions and fetch_forge_versions against loopback services: the request each
// loader makes, the order and stable flags of the answer, and every failure as Network.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/loaders/versions.hpp"
#include "tests/loaders/loader_fixtures.hpp"

namespace {

using namespace qm::core;
using qm::test::Answer;
using qm::test::FakeHttpServer;
using qm::test::loopback_client;
using qm::test::services_at;
using testing::ElementsAre;
using testing::StartsWith;

using Versions = std::vector<LoaderVersion>;

// Fabric and Quilt take the game version in the path, so a test that answers here must ask for
// 1.20.1. The Forge and NeoForge paths name no game version, so the entries of one version are
// picked out of the reply.
constexpr const char* fabric_list_path = "/fabric/v2/versions/loader/1.20.1";
constexpr const char* quilt_list_path = "/quilt/v3/versions/loader/1.20.1";
constexpr const char* forge_metadata_path = "/forge/net/minecraftforge/forge/maven-metadata.xml";
constexpr const char* neoforge_list_path = "/neoforge/api/maven/versions/releases/net/neoforged/neoforge";

// The per-game-version reply: each loader of the real list beside the mappings the service adds.
std::string fabric_reply_from_real_list() {
  const auto all = qm::json::read<qm::json::Value>(qm::test::real_document("fabric", "meta-v2-versions-loader.json"));
  const auto* loaders = all ? all->get<qm::json::Array>() : nullptr;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. With
  // a bad fixture the pointer is null, the loop below runs over an empty array and the reply
  // becomes an empty list.
  EXPECT_NE(loaders, nullptr) << "the real list is no JSON array";
  qm::json::Array entries;
  for (const auto& loader : loaders ? *loaders : qm::json::Array()) {
    qm::json::Object entry;
    entry.insert("intermediary", qm::json::Object(
                                     {{"maven", "net.fabricmc:intermediary:1.20.1"}, {"version", "1.20.1"}, {"stable", true}},
                                     qm::json::KeyOrder::document));
    entry.insert("loader", loader);
    entries.emplace_back(std::move(entry));
  }
  return qm::json::to_json(qm::json::Value(std::move(entries)));
}

// The server lives only until the fetch has returned, so each case starts with no earlier
// requests. Both paths hold 1.20.1, the version asked for below.
std::expected<Versions, CoreError> fabric_list(const std::string& body, int status = 200,
                                               MetaLoader loader = MetaLoader::fabric) {
  FakeHttpServer server;
  server.answer(loader == MetaLoader::fabric ? fabric_list_path : quilt_list_path, Answer::with_body(status, body));
  return fetch_loader_versions(loopback_client(), services_at(server), "1.20.1", loader);
}

// A failed assertion leaves only this helper, not the calling test, so a loop over cases goes on
// and the label tells which case broke. The first one also guards error(), which may be read only
// when there is no value.
void expect_decode_failure(const std::expected<Versions, CoreError>& result, const std::string& what) {
  ASSERT_FALSE(result) << what;
  const auto* network = result.error().get<err::Network>();
  ASSERT_NE(network, nullptr) << what << ": " << result.error().message();
  EXPECT_EQ(network->error.kind, qm::net::HttpErrorKind::decode) << what;
  EXPECT_THAT(result.error().message(), StartsWith("network error: error decoding response body")) << what;
}

void expect_status_failure(const std::expected<Versions, CoreError>& result, int status) {
  ASSERT_FALSE(result);
  const auto* network = result.error().get<err::Network>();
  ASSERT_NE(network, nullptr) << result.error().message();
  EXPECT_EQ(network->error.kind, qm::net::HttpErrorKind::status);
  EXPECT_EQ(network->error.status, status);
}

// The expected list is read straight from the bare document, while the service reply wraps each of
// its entries in an object, so equality shows that unwrapping neither reorders nor drops anything.
TEST(FabricVersions, RealListKeepsTheServiceOrderAndStableFlags) {
  const auto expected = qm::json::read<Versions>(qm::test::real_document("fabric", "meta-v2-versions-loader.json"));
  ASSERT_TRUE(expected) << expected.error().to_string();
  FakeHttpServer server;
  server.answer(fabric_list_path, Answer::with_body(200, fabric_reply_from_real_list()));

  const auto versions = fetch_loader_versions(loopback_client(), services_at(server), "1.20.1", MetaLoader::fabric);
  ASSERT_TRUE(versions) << versions.error().message();
  ASSERT_EQ(server.requests_to(fabric_list_path).size(), 1u);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(*versions, *expected);
  // Equality alone would also hold for two empty lists. The size, asserted before indexing, and
  // the two pinned entries rule that out.
  ASSERT_GT(versions->size(), 100u);
  EXPECT_EQ(versions->front(), (LoaderVersion{"0.19.3", true}));
  EXPECT_EQ((*versions)[1], (LoaderVersion{"0.19.2", false}));
}

TEST(FabricVersions, MissingStableIsFalseAndUnknownGameVersionIsEmpty) {
  const auto versions = fabric_list(R"([{"loader": {"version": "0.16.5"}}, {"loader": {"version": "0.16.4", "stable": true}, "x": 1}])");
  ASSERT_TRUE(versions) << versions.error().message();
  EXPECT_THAT(*versions, ElementsAre(LoaderVersion{"0.16.5", false}, LoaderVersion{"0.16.4", true}));

  // A 404 counts as an answer here: the service has nothing for this game version, so the result
  // is an empty list. The same body with 400 is an error in a later test.
  const auto unknown = fabric_list("[]", 404);
  ASSERT_TRUE(unknown) << unknown.error().message();
  EXPECT_TRUE(unknown->empty());
}

TEST(QuiltVersions, StableComesFromTheVersionTextAlone) {
  FakeHttpServer server;
  // The flags of the first two entries contradict their text: 0.26.0 is sent as false and comes
  // out true, 0.26.1-beta.3 is sent as true and comes out false. Entries without a flag follow the
  // same rule, and the order stays that of the reply.
  server.answer(quilt_list_path, Answer::with_body(200, R"([
      {"loader": {"version": "0.26.0", "stable": false}},
      {"loader": {"version": "0.26.1-beta.3", "stable": true}},
      {"loader": {"version": "0.25.1"}},
      {"loader": {"version": "0.25.0-beta.1"}}])"));
  const auto versions = fetch_loader_versions(loopback_client(), services_at(server), "1.20.1", MetaLoader::quilt);
  ASSERT_TRUE(versions) << versions.error().message();
  EXPECT_THAT(*versions, ElementsAre(LoaderVersion{"0.26.0", true}, LoaderVersion{"0.26.1-beta.3", false},
                                     LoaderVersion{"0.25.1", true}, LoaderVersion{"0.25.0-beta.1", false}));
  EXPECT_EQ(server.requests_to(quilt_list_path).size(), 1u);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(FabricVersions, RepliesThatAreNoListOfEntriesFailAsDecodeErrors) {
  // A missing stable is fine, but a null or a string is not, and a version given twice is refused
  // instead of one of the two being picked. The list itself must be an array, so a single entry as
  // a bare object fails too.
  const std::string cases[] = {
      R"([{"loader": {"stable": true}}])",
      R"([{"loader": {"version": 16}}])",
      R"([{"loader": {"version": "0.1", "stable": "yes"}}])",
      R"([{"loader": {"version": "0.1", "stable": null}}])",
      R"([{"loader": {"version": "0.1", "version": "0.2"}}])",
      R"([{"intermediary": {}}])",
      R"({"loader": {"version": "0.1"}})",
      "",
      "<html>",
  };
  for (const std::string& body : cases) {
    expect_decode_failure(fabric_list(body), body);
    // Quilt derives stable from the text, yet the same bodies fail for it, so a stable of the
    // wrong type is an error there even though its value is not used.
    expect_decode_failure(fabric_list(body, 200, MetaLoader::quilt), body);
  }
}

TEST(FabricVersions, ErrorStatusesOtherThan404AndUnreachableServiceFail) {
  FakeHttpServer server;
  server.answer(fabric_list_path, Answer::with_body(500, "busy"));
  const auto busy = fetch_loader_versions(loopback_client(), services_at(server), "1.20.1", MetaLoader::fabric);
  expect_status_failure(busy, 500);
  expect_status_failure(fabric_list("[]", 400), 400);
  expect_status_failure(fabric_list("[]", 599), 599);

  qm::test::RefusingPort refused;
  LoaderServices services{refused.base_url(), refused.base_url(), refused.base_url(), refused.base_url()};
  for (auto loader : {MetaLoader::fabric, MetaLoader::quilt}) {
    const auto unreachable = fetch_loader_versions(loopback_client(), services, "1.20.1", loader);
    ASSERT_FALSE(unreachable);
    ASSERT_TRUE(unreachable.error().is<err::Network>());
    EXPECT_TRUE(unreachable.error().get<err::Network>()->error.is_connect());
  }
  for (auto loader : {MavenLoader::forge, MavenLoader::neoforge}) {
    const auto unreachable = fetch_forge_versions(loopback_client(), services, "1.20.1", loader);
    ASSERT_FALSE(unreachable);
    ASSERT_TRUE(unreachable.error().is<err::Network>());
    EXPECT_TRUE(unreachable.error().get<err::Network>()->error.is_connect());
  }
}

// The versions are pasted in unescaped and in the given order, so a test can pass raw bytes but
// must avoid XML markup characters.
std::string forge_metadata(const std::vector<std::string>& versions) {
  std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>net.minecraftforge</groupId>
  <artifactId>forge</artifactId>
  <versioning>
    <release>1.20.2-48.0.0</release>
    <versions>
)";
  for (const auto& version : versions) xml += "      <version>" + version + "</version>\n";
  return xml + "    </versions>\n  </versioning>\n</metadata>\n";
}

std::expected<Versions, CoreError> maven_list(MavenLoader loader, const std::string& body, std::string_view game_version,
                                              int status = 200) {
  FakeHttpServer server;
  server.answer(loader == MavenLoader::forge ? forge_metadata_path : neoforge_list_path, Answer::with_body(status, body));
  // The result is kept so that the requests can be counted before the server goes away. One is
  // expected even when the fetch fails, so an error status is not retried.
  auto result = fetch_forge_versions(loopback_client(), services_at(server), game_version, loader);
  EXPECT_EQ(server.requests().size(), 1u) << game_version;
  return result;
}

TEST(ForgeVersions, MetadataGivesTheGameVersionsEntriesHighestFirstAllStable) {
  // Numbers are compared as numbers: 47.10.0 comes before 47.2.0, which a text sort would turn
  // round. 1.20.10-1.0 starts with 1.20.1 but not with 1.20.1 and a dash, so it belongs to another
  // game version. Once that prefix is cut off, 47.1.0-pre still holds a dash and is left out.
  const std::string xml = forge_metadata({"1.20.1-47.1.0", "1.20.1-47.10.0", "1.20.1-47.2.0", "1.20.2-48.0.0",
                                          "1.20.1-47.1.0-pre", "1.7.10-10.13.4.1614-1.7.10", "1.20.10-1.0"});
  const auto versions = maven_list(MavenLoader::forge, xml, "1.20.1");
  ASSERT_TRUE(versions) << versions.error().message();
  EXPECT_THAT(*versions, ElementsAre(LoaderVersion{"47.10.0", true}, LoaderVersion{"47.2.0", true},
                                     LoaderVersion{"47.1.0", true}));

  // The only 1.7.10 entry leaves 10.13.4.1614-1.7.10 after its prefix, again with a dash in it, so
  // the list is empty, which is no error.
  const auto none = maven_list(MavenLoader::forge, xml, "1.7.10");
  ASSERT_TRUE(none) << none.error().message();
  EXPECT_TRUE(none->empty());
}

TEST(ForgeVersions, MalformedUtf8IsReplacedAndEveryErrorStatusFails) {
  // The byte FF is not valid UTF-8. It becomes U+FFFD, the three bytes EF BF BD, and the entry
  // stays in the list instead of failing the whole reply.
  const auto versions = maven_list(MavenLoader::forge, forge_metadata({"1.20.1-47.\xff"}), "1.20.1");
  ASSERT_TRUE(versions) << versions.error().message();
  EXPECT_THAT(*versions, ElementsAre(LoaderVersion{"47.\xEF\xBF\xBD", true}));

  // The body would give one version, but the status decides, and unlike for Fabric a 404 is a
  // failure.
  expect_status_failure(maven_list(MavenLoader::forge, forge_metadata({"1.20.1-47.1.0"}), "1.20.1", 404), 404);
  expect_status_failure(maven_list(MavenLoader::forge, "", "1.20.1", 503), 503);
}

TEST(NeoForgeVersions, OffersTheGameVersionsPrefixNewestFirst) {
  // The game version loses its leading 1 and gets a 0 where the third part is absent: 1.21 selects
  // 21.0.x and 1.21.1 selects 21.1.x. 210.0.1 matches neither, and 21.0.10 ranks above 21.0.2
  // because the parts compare as numbers.
  const std::string list = R"({"versions": ["20.4.80-beta", "21.0.1-beta", "21.0.2", "21.1.1", "21.0.10", "21.1.5-beta", "21.1.5", "210.0.1"], "snapshot": false})";
  const auto for_1_21 = maven_list(MavenLoader::neoforge, list, "1.21");
  ASSERT_TRUE(for_1_21) << for_1_21.error().message();
  EXPECT_THAT(*for_1_21, ElementsAre(LoaderVersion{"21.0.10", true}, LoaderVersion{"21.0.2", true},
                                     LoaderVersion{"21.0.1-beta", false}));

  const auto for_1_21_1 = maven_list(MavenLoader::neoforge, list, "1.21.1");
  ASSERT_TRUE(for_1_21_1) << for_1_21_1.error().message();
  // With equal numbers the release ranks above its beta, though the beta stands first in the
  // reply.
  EXPECT_THAT(*for_1_21_1, ElementsAre(LoaderVersion{"21.1.5", true}, LoaderVersion{"21.1.5-beta", false},
                                       LoaderVersion{"21.1.1", true}));

  // The request is made before the game version's shape is looked at.
  for (const char* shapeless : {"1.21.1.2", "24w14a", "1.21-pre1"}) {
    // Four parts, a snapshot name and a suffix give no prefix to match, so a good reply ends in an
    // empty list, not an error.
    const auto none = maven_list(MavenLoader::neoforge, list, shapeless);
    ASSERT_TRUE(none) << none.error().message();
    EXPECT_TRUE(none->empty()) << shapeless;
  }
}

TEST(NeoForgeVersions, ErrorStatusesAndBadRepliesFail) {
  expect_status_failure(maven_list(MavenLoader::neoforge, R"({"versions": []})", "1.21", 404), 404);
  expect_status_failure(maven_list(MavenLoader::neoforge, "", "1.21", 500), 500);
  // One entry of the wrong type fails the whole list, and a missing versions member is not taken
  // as empty.
  for (const std::string body : {R"({"versions": ["21.0.1", 2]})", R"({"isSnapshot": false})", R"(["21.0.1"])", ""}) {
    expect_decode_failure(maven_list(MavenLoader::neoforge, body, "1.21"), body);
  }
  // A reply that is not the expected shape fails even when the game version gives no prefix.
  expect_decode_failure(maven_list(MavenLoader::neoforge, "{}", "24w14a"), "{} for 24w14a");
  const auto named = maven_list(MavenLoader::neoforge, "{}", "1.21");
  ASSERT_FALSE(named);
  EXPECT_THAT(named.error().get<err::Network>()->error.cause, StartsWith("missing field `versions`"));
}

}  // namespace
