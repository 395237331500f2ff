// fetch_version_manifest against a loopback service: the real manifest, and every failure as Network.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/game/documents/manifest.hpp"
#include "tests/support/game_documents.hpp"
#include "tests/support/fake_http_server.hpp"

namespace {

using namespace qm::core;
using qm::test::Answer;
using qm::test::FakeHttpServer;
using testing::StartsWith;

// Serves a chosen body and status from a FakeHttpServer under this path, fetches it through the
// loopback client and checks the std::expected that comes back. Cases that need just a body and a
// status go through fetch_served, which runs one server per call. The real-document test keeps its
// own server because it also inspects the recorded requests. Small bodies are pasted together from
// latest, entry_members and manifest_with, so a case can spoil one member and leave the rest
// readable.
constexpr const char* manifest_path = "/mc/game/version_manifest_v2.json";

// Only the first URL has an answer registered in these tests; nothing is registered under
// /objects, so a manifest fetch has to get by on the base URL.
GameServices services_at(const FakeHttpServer& server) { return {server.base_url(), server.url("/objects")}; }

// The server lives for this one call, so no answer carries over from one case to the next and the
// returned manifest or error has to stand without it.
std::expected<VersionManifest, CoreError> fetch_served(std::string body, int status = 200) {
  FakeHttpServer server;
  // The answer has to be in place before the fetch on the next line sends its request.
  server.answer(manifest_path, Answer::with_body(status, std::move(body)));
  return fetch_version_manifest(qm::test::loopback_client(), services_at(server));
}

TEST(VersionManifest, RealManifestReadsInDocumentOrder) {
  FakeHttpServer server;
  server.answer(manifest_path, Answer::with_body(200, qm::test::mojang_document("version_manifest_v2.json")));
  const auto manifest = fetch_version_manifest(qm::test::loopback_client(), services_at(server));
  ASSERT_TRUE(manifest) << manifest.error().message();
  // Exactly one request also rules out a hidden retry. It is an ASSERT because the next line
  // indexes the first request.
  ASSERT_EQ(server.requests_to(manifest_path).size(), 1u);
  EXPECT_EQ(server.requests_to(manifest_path)[0].method, "GET");

  EXPECT_EQ(manifest->latest, (LatestVersions{"1.20.4", "24w09a"}));
  // This count and the ids below belong to the stored document and change with it. The first entry
  // is the snapshot named in latest and the last an old_alpha, so a reversed list would fail.
  ASSERT_EQ(manifest->versions.size(), 734u);
  EXPECT_EQ(manifest->versions.front().id, "24w09a");
  EXPECT_EQ(manifest->versions.front().type, VersionType::snapshot);
  EXPECT_EQ(manifest->versions.back().type, VersionType::old_alpha);
  const auto entry = std::ranges::find(manifest->versions, std::string("1.20.1"), &VersionEntry::id);
  ASSERT_NE(entry, manifest->versions.end());
  // Compares the whole entry. The members are given by position, and swapping the two time texts
  // would still compile.
  EXPECT_EQ(*entry, (VersionEntry{"1.20.1", VersionType::release,
                                  "https://piston-meta.mojang.com/v1/packages/873ccc17cb99219455ca41aba405bf616299a980/1.20.1.json",
                                  "2024-02-28T06:21:43+00:00", "2023-06-12T13:25:51+00:00",
                                  "873ccc17cb99219455ca41aba405bf616299a980", 1}));
}

// Has no outer braces because manifest_with splices it in. The member is required: a body with
// just an empty versions list is among the failing cases below.
constexpr const char* latest = R"("latest": {"release": "1", "snapshot": "2"})";

// Pastes the text between the brackets unchecked, so callers supply braces and commas themselves
// and can pass broken entries on purpose.
std::string manifest_with(std::string entries) {
  return std::string("{") + latest + R"(, "versions": [)" + entries + "]}";
}

// Leaves out the braces and the type, which each caller adds; without a type the entry does not
// read.
constexpr const char* entry_members = R"("id": "1.0", "url": "https://h/1.0.json", "time": "t", "releaseTime": "r", "sha1": "AB")";

TEST(VersionManifest, EdgeDocumentsThatRead) {
  const auto empty = fetch_served(manifest_with("") + "\n \t\r\n");
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_TRUE(empty->versions.empty());

  // The first entry gives its type as an object with a null value and has no complianceLevel,
  // which reads as 0. The second repeats the id and is kept all the same, carries the largest
  // 32-bit value and has an unknown key that is skipped.
  const auto entries = fetch_served(manifest_with(std::string("{") + entry_members + R"(, "type": {"old_beta": null}},
      {"id": "1.0", "type": "release", "url": "u2", "time": "t", "releaseTime": "r", "sha1": "cd", "complianceLevel": 4294967295, "x": [1]})"));
  ASSERT_TRUE(entries) << entries.error().message();
  ASSERT_EQ(entries->versions.size(), 2u);
  EXPECT_EQ(entries->versions[0].type, VersionType::old_beta);
  EXPECT_EQ(entries->versions[0].compliance_level, 0u);
  EXPECT_EQ(entries->versions[0].sha1, "AB");
  EXPECT_EQ(entries->versions[1].url, "u2");
  EXPECT_EQ(entries->versions[1].compliance_level, 4294967295u);
}

TEST(VersionManifest, BodiesThatAreNoManifestFailAsNetworkDecodeErrors) {
  // Still open: each case that uses it adds the closing brace.
  const std::string entry = std::string("{") + entry_members;
  // complianceLevel may be absent but not null, and must be written as an integer from 0 to
  // 4294967295: 4294967296 is one too large, and 1e0 fails although it equals 1.
  const std::string cases[] = {
      manifest_with(entry + R"(, "type": "release", "complianceLevel": null})"),
      manifest_with(entry + R"(, "type": "release", "complianceLevel": -1})"),
      manifest_with(entry + R"(, "type": "release", "complianceLevel": 4294967296})"),
      manifest_with(entry + R"(, "type": "release", "complianceLevel": 1e0})"),
      manifest_with(entry + R"(, "type": "pending"})"),
      manifest_with(entry + R"(, "type": null})"),
      manifest_with(entry + R"(, "type": "release", "id": "again"})"),
      manifest_with(entry + "}"),
      manifest_with(entry + R"(, "type": "release"})") + " {}",
      R"({"versions": []})",
      "",
      "<html>",
  };
  for (const std::string& body : cases) {
    const auto manifest = fetch_served(body);
    ASSERT_FALSE(manifest) << body;
    const auto* network = manifest.error().get<err::Network>();
    ASSERT_NE(network, nullptr) << manifest.error().message();
    // These bodies arrive with status 200, so the failure has to come from decoding and not from
    // the status.
    EXPECT_EQ(network->error.kind, qm::net::HttpErrorKind::decode) << body;
    EXPECT_THAT(manifest.error().message(), StartsWith("network error: error decoding response body")) << body;
  }
  // The reader's own text stays inside as the cause.
  const auto unknown = fetch_served(manifest_with(entry + R"(, "type": "pending"})"));
  ASSERT_FALSE(unknown);
  EXPECT_THAT(unknown.error().get<err::Network>()->error.cause,
              StartsWith("unknown variant `pending`, expected one of `release`, `snapshot`, `old_beta`, `old_alpha`"));
}

TEST(VersionManifest, ErrorStatusAndUnreachableServiceFailAsNetwork) {
  const auto unavailable = fetch_served("busy", 503);
  ASSERT_FALSE(unavailable);
  ASSERT_TRUE(unavailable.error().is<err::Network>());
  EXPECT_EQ(unavailable.error().get<err::Network>()->error.status, 503);

  // The body alone would read as an empty manifest, so the 404 is what makes this fail.
  const auto missing = fetch_served(manifest_with(""), 404);
  ASSERT_FALSE(missing);
  ASSERT_TRUE(missing.error().is<err::Network>());
  EXPECT_EQ(missing.error().get<err::Network>()->error.status, 404);

  qm::test::RefusingPort refused;
  const auto unreachable =
      fetch_version_manifest(qm::test::loopback_client(), GameServices{refused.base_url(), refused.base_url()});
  ASSERT_FALSE(unreachable);
  ASSERT_TRUE(unreachable.error().is<err::Network>());
  // Tells a connection that was never made from the two status failures above, which are Network
  // errors as well.
  EXPECT_TRUE(unreachable.error().get<err::Network>()->error.is_connect());
}

}  // namespace
