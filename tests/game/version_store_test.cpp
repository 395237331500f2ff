// fetch_version_details, read_saved_version_details and save_json_atomically against a loopback
// service and a temporary data folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/game/documents/kept_document.hpp"
#include "core/game/documents/version_store.hpp"
#include "tests/support/game_documents.hpp"
#include "tests/support/served_document.hpp"

namespace {

using namespace qm::core;
using qm::test::read_file;
using qm::test::TempDir;
using qm::test::write_file;
namespace fs = std::filesystem;

fs::path saved_path(const TempDir& data, const std::string& id) { return data.path() / "versions" / id / (id + ".json"); }

class VersionFetch : public qm::test::ServedDocument {
 protected:
  // The sha1 is taken from the body passed in, not from what the server hands out. A test
  // therefore gets a mismatch by serving other bytes than it hashed here.
  VersionEntry entry_for(const std::string& id, const std::string& body) const {
    return VersionEntry{id, VersionType::release, document_url(), "t", "r", qm::test::sha1_hex(body), 1};
  }
  std::expected<VersionDetails, CoreError> fetch(const VersionEntry& entry) {
    return fetch_version_details(qm::test::loopback_client(), data.path(), entry);
  }
};

class RealVersionFetch : public VersionFetch, public testing::WithParamInterface<std::string> {};

TEST_P(RealVersionFetch, FetchesChecksSavesAndThenUsesTheSavedCopy) {
  const std::string id = GetParam();
  const std::string body = qm::test::mojang_document(id + ".json");
  const VersionEntry entry = entry_for(id, body);
  serve(body);

  const auto fetched = fetch(entry);
  ASSERT_TRUE(fetched) << fetched.error().message();
  EXPECT_EQ(fetched->id, id);
  EXPECT_EQ(*fetched, *parse_version_details(body));
  EXPECT_EQ(read_file(saved_path(data, id)), body);
  EXPECT_FALSE(fs::exists(saved_path(data, id).string() + ".part"));
  // One request so far. The count must still be one after the second fetch, which shows that the
  // second result came from disk.
  EXPECT_EQ(server.requests().size(), 1u);

  const auto again = fetch(entry);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *fetched);
  EXPECT_EQ(server.requests().size(), 1u);

  const auto saved = read_saved_version_details(data.path(), id);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(*saved, *fetched);
}

INSTANTIATE_TEST_SUITE_P(Documents, RealVersionFetch, testing::Values("1.20.1", "1.12.2"));

class SavedVersionFetch : public VersionFetch {
 protected:
  // Declared before the entry, because members are initialised in order of declaration and the
  // entry hashes this text.
  const std::string body = qm::test::mojang_document("1.20.1.json");
  VersionEntry entry = entry_for("1.20.1", body);
  fs::path path = saved_path(data, "1.20.1");

  // Hides the base overload, hence the qualified call. The entry is read at the time of the call,
  // so a test can change its id or sha1 first.
  std::expected<VersionDetails, CoreError> fetch() { return VersionFetch::fetch(entry); }
};

// Nothing is served here. The copy has to be accepted from disk although the entry spells its hash
// in another letter case.
TEST_F(SavedVersionFetch, SavedCopyMatchingAnUpperCaseSha1IsUsedWithoutARequest) {
  write_file(path, body);
  entry.sha1 = qm::test::upper(entry.sha1);
  const auto details = fetch();
  ASSERT_TRUE(details) << details.error().message();
  EXPECT_EQ(details->id, "1.20.1");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SavedVersionFetch, StaleSavedCopyIsReplacedByTheBodyByteForByte) {
  // This copy is well-formed JSON, but its hash is not the entry's. The hash decides whether a
  // saved copy is used, not whether it can be read.
  write_file(path, R"({"id": "old"})");
  serve(body);
  ASSERT_TRUE(fetch());
  EXPECT_EQ(read_file(path), body);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SavedVersionFetch, BodyWithAnotherSha1IsRefusedAndTheOldCopyStays) {
  write_file(path, "old copy");
  entry.sha1 = qm::test::upper(entry.sha1);
  // The added space leaves the JSON's meaning alone and changes the hash, so the refusal rests on
  // the bytes. The upper-case sha1 above also shows that the error repeats the entry's own
  // spelling.
  serve(body + " ");
  const auto details = fetch();
  ASSERT_FALSE(details);
  const auto* mismatch = details.error().get<err::HashMismatch>();
  ASSERT_NE(mismatch, nullptr) << details.error().message();
  EXPECT_EQ(mismatch->path, path);
  EXPECT_EQ(mismatch->expected, entry.sha1);
  EXPECT_EQ(mismatch->actual, qm::test::sha1_hex(body + " "));
  // A refused body must not cost the user the earlier file, even though that file did not match
  // either.
  EXPECT_EQ(read_file(path), "old copy");
  EXPECT_FALSE(fs::exists(data.path() / "versions" / "1.20.1" / "1.20.1.json.part"));
}

TEST_F(SavedVersionFetch, MatchingBodyThatIsNoVersionDocumentIsJsonAndWritesNothing) {
  const std::string not_a_document = R"({"id": "1.20.1"})";
  // With the hash made to match, the body passes the first check and fails at parsing.
  entry.sha1 = qm::test::sha1_hex(not_a_document);
  serve(not_a_document);
  const auto details = fetch();
  ASSERT_FALSE(details);
  ASSERT_TRUE(details.error().is<err::Json>()) << details.error().message();
  EXPECT_THAT(details.error().message(), testing::StartsWith("invalid JSON: missing field `type` at line 1 column "));
  // Not even the folder exists, so parsing has to come before anything is written. Saving first
  // would leave a document that later fetches accept by hash and then fail to parse.
  EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST_F(SavedVersionFetch, MatchingSavedCopyThatDoesNotParseIsJsonWithoutARequest) {
  write_file(path, "{not json");
  entry.sha1 = qm::test::sha1_hex("{not json");
  // A good body is on offer but must stay unrequested. Once the hash of the saved copy matches, a
  // parse failure is reported and the network is not tried instead.
  serve(body);
  const auto details = fetch();
  ASSERT_FALSE(details);
  EXPECT_TRUE(details.error().is<err::Json>()) << details.error().message();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SavedVersionFetch, ErrorStatusIsNetworkWithTheStatus) {
  serve("gone", 404);
  const auto details = fetch();
  ASSERT_FALSE(details);
  ASSERT_TRUE(details.error().is<err::Network>()) << details.error().message();
  EXPECT_EQ(details.error().get<err::Network>()->error.status, 404);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SavedVersionFetch, IdThatIsNoPlainFolderNameIsRefusedBeforeAnyRequest) {
  serve(body);
  // The empty name, the dot names, both kinds of slash and a drive prefix are refused on whatever
  // platform the test runs. An id becomes part of a path, so "../escape" would otherwise leave the
  // versions folder.
  for (const char* id : {"", ".", "..", "../escape", "a/b", "a\\b", "C:"}) {
    entry.id = id;
    const auto details = fetch();
    ASSERT_FALSE(details) << id;
    ASSERT_TRUE(details.error().is<err::UnknownVersion>()) << details.error().message();
    EXPECT_EQ(details.error().get<err::UnknownVersion>()->id, id);
    // Reading a saved copy applies the same rule and gives the same message as fetching.
    EXPECT_EQ(read_saved_version_details(data.path(), id).error().message(), details.error().message());
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(data.path() / "versions"));
}

TEST(SavedVersionDetails, MissingOrBrokenCopyGivesIoOrJson) {
  TempDir data;
  const auto missing = read_saved_version_details(data.path(), "1.20.1");
  ASSERT_FALSE(missing);
  const auto* io = missing.error().get<err::Io>();
  ASSERT_NE(io, nullptr) << missing.error().message();
  EXPECT_EQ(io->path, saved_path(data, "1.20.1"));

  // An empty array is valid JSON but not a version object. The wrong shape is reported with the
  // same error type as malformed text.
  write_file(saved_path(data, "1.20.1"), "[]");
  const auto broken = read_saved_version_details(data.path(), "1.20.1");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().is<err::Json>()) << broken.error().message();
}

TEST(SaveJsonAtomically, CreatesTheFolderAndLeavesNoTemporaryFile) {
  TempDir data;
  // Neither folder exists yet, so the first save has to create both. The second save replaces an
  // existing file.
  const fs::path target = data / "versions/1.20.1/1.20.1.json";
  ASSERT_TRUE(save_json_atomically(target, "{}"));
  EXPECT_EQ(read_file(target), "{}");
  ASSERT_TRUE(save_json_atomically(target, "[1]"));
  EXPECT_EQ(read_file(target), "[1]");
  // Counting the entries catches a leftover temporary file whatever its name is.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(SaveJsonAtomically, FailedRenameNamesTheTargetAndRemovesTheTemporaryFile) {
  TempDir data;
  const fs::path target = data / "versions/x/x.json";
  // A folder with a file in it stands at the target path, so the temporary file can be written
  // beside it but not renamed over it.
  write_file(target / "inside", "a folder in the way");
  const auto saved = save_json_atomically(target, "{}");
  ASSERT_FALSE(saved);
  const auto* io = saved.error().get<err::Io>();
  ASSERT_NE(io, nullptr) << saved.error().message();
  // The caller knows the target and not the temporary name, so the error carries the target.
  EXPECT_EQ(io->path, target);
  const std::vector<fs::path> left(fs::directory_iterator(data / "versions/x"), fs::directory_iterator{});
  EXPECT_EQ(left, std::vector<fs::path>{target});
  EXPECT_EQ(read_file(target / "inside"), "a folder in the way");

  // A name without an extension is kept as it is, with no .json added to the target or left behind
  // in a temporary name.
  const fs::path no_extension = data / "plain";
  ASSERT_TRUE(save_json_atomically(no_extension, "{}"));
  EXPECT_FALSE(fs::exists(data / "plain.json.part"));
  EXPECT_EQ(read_file(no_extension), "{}");
}

}  // namespace
