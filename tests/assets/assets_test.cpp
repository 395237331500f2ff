// fetch_asset_index against a loopback service, and asset_object_items over real and small indexes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/assets/assets.hpp"
#include "tests/support/game_documents.hpp"
#include "tests/support/served_document.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using namespace qm::core;
using qm::test::read_file;
using qm::test::TempDir;
using qm::test::write_file;
namespace fs = std::filesystem;

// The .invalid domain is reserved and never resolves. These addresses only feed
// asset_object_items, which builds URLs from them; the fetch tests use the URL in their reference
// instead.
const GameServices services{"https://meta.invalid", "https://objects.invalid"};

// Holds a reference that matches the real index document, so each test changes just the part it is
// about. Members initialise in declaration order, and reference hashes and measures body, so body
// must stay above it.
class AssetIndexFetch : public qm::test::ServedDocument {
 protected:
  const std::string body = qm::test::mojang_document("assets-index-5.json");
  AssetIndexRef reference{"5", qm::test::sha1_hex(body), body.size(), 0, document_url()};
  fs::path path = data / "assets/indexes/5.json";

  std::expected<AssetIndex, CoreError> fetch() {
    return fetch_asset_index(qm::test::loopback_client(), data.path(), reference);
  }
};

TEST_F(AssetIndexFetch, RealIndexIsCheckedSavedAndThenReadWithoutARequest) {
  serve(body);
  const auto index = fetch();
  ASSERT_TRUE(index) << index.error().message();
  EXPECT_EQ(index->objects.size(), 3583u);
  EXPECT_FALSE(index->is_virtual);
  EXPECT_EQ(read_file(path), body);
  EXPECT_FALSE(fs::exists(data / "assets/indexes/5.json.part"));
  ASSERT_EQ(server.requests().size(), 1u);

  // The saved copy must still match when the expected SHA-1 is in upper case. The request count
  // staying at 1 shows that the second fetch was answered from disk.
  reference.sha1 = qm::test::upper(reference.sha1);
  const auto again = fetch();
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *index);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AssetIndexFetch, StaleSavedIndexIsReplaced) {
  // This old copy is valid JSON, so its SHA-1 is the one thing that marks it as stale.
  write_file(path, R"({"objects": {}})");
  serve(body);
  ASSERT_TRUE(fetch());
  EXPECT_EQ(read_file(path), body);
}

// The downloaded bytes are checked before they take the place of the saved file, so a bad download
// leaves "old" untouched. The error carries both hashes and the final path, not that of a
// temporary file.
TEST_F(AssetIndexFetch, BodyWithAnotherSha1IsHashMismatchAndTheOldFileStays) {
  write_file(path, "old");
  serve(R"({"objects": {}})");
  const auto index = fetch();
  ASSERT_FALSE(index);
  const auto* mismatch = index.error().get<err::HashMismatch>();
  ASSERT_NE(mismatch, nullptr) << index.error().message();
  EXPECT_EQ(mismatch->path, path);
  EXPECT_EQ(mismatch->expected, reference.sha1);
  EXPECT_EQ(mismatch->actual, qm::test::sha1_hex(R"({"objects": {}})"));
  EXPECT_EQ(read_file(path), "old");
}

TEST_F(AssetIndexFetch, InvalidIndexesAreJson) {
  // A saved copy with the right SHA-1 that does not parse is not fetched again.
  write_file(path, "not json");
  // The reference is made to agree with the broken file, so the hash check passes and parsing is
  // what fails.
  reference.sha1 = qm::test::sha1_hex("not json");
  serve(body);
  const auto saved = fetch();
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().is<err::Json>()) << saved.error().message();
  EXPECT_TRUE(server.requests().empty());

  // Without this removal the saved copy would still be there, and the EXPECT_FALSE on the path
  // below could not show that nothing was written.
  fs::remove(path);
  for (const std::string invalid : {R"({"objects": {}, "virtual": "yes"})", R"({"virtual": true})",
                                    R"({"objects": {"a": {"hash": "ab", "size": -1}}})",
                                    R"({"objects": {}, "objects": {}})"}) {
    // Each body gets its own matching SHA-1, so the Json error comes from parsing and not from a
    // mismatch. The bodies cover a wrong type, a missing objects key, a negative size and a
    // repeated top-level key. A body that fails to parse is not saved, even though its hash is
    // right.
    reference.sha1 = qm::test::sha1_hex(invalid);
    serve(invalid);
    const auto index = fetch();
    ASSERT_FALSE(index) << invalid;
    EXPECT_TRUE(index.error().is<err::Json>()) << index.error().message();
    EXPECT_FALSE(fs::exists(path)) << invalid;
  }
}

TEST_F(AssetIndexFetch, ErrorStatusIsNetwork) {
  serve("", 500);
  const auto index = fetch();
  ASSERT_FALSE(index);
  ASSERT_TRUE(index.error().is<err::Network>()) << index.error().message();
  // The HTTP status must survive inside the error, so that a caller can tell a server failure from
  // other network errors.
  EXPECT_EQ(index.error().get<err::Network>()->error.status, 500);
}

// The id becomes the file name under assets/indexes, so a separator or ".." in it could point
// elsewhere. The backslash form is refused on every platform, and the empty id is refused too.
TEST_F(AssetIndexFetch, IdThatIsNoPlainFileNameIsRefusedBeforeAnyRequest) {
  serve(body);
  for (const char* id : {"", "..", "../../escape", "a/b", "a\\b"}) {
    reference.id = id;
    const auto index = fetch();
    ASSERT_FALSE(index) << id;
    EXPECT_TRUE(index.error().is<err::Io>()) << index.error().message();
  }
  EXPECT_TRUE(server.requests().empty());
  // Even the assets folder is absent, so the id is checked before any folder is created.
  EXPECT_FALSE(fs::exists(data / "assets"));
}

TEST(AssetObjectItems, RealIndexGivesOneItemPerDistinctHash) {
  const auto index = qm::test::read_or_fail<AssetIndex>(qm::test::mojang_document("assets-index-5.json"));
  std::set<std::string> hashes;
  for (const auto& [name, object] : index.objects) hashes.insert(object.hash);
  // If every hash were distinct, the count below would hold without any merging, so this makes
  // sure that the document really exercises it.
  ASSERT_LT(hashes.size(), index.objects.size());  // the index names some objects twice

  const auto items = asset_object_items(index, "/data", services);
  ASSERT_EQ(items.size(), hashes.size());
  std::set<std::string> item_hashes;
  for (const DownloadItem& item : items) {
    item_hashes.insert(item.hash);
    const std::string prefix = item.hash.substr(0, 2);
    EXPECT_EQ(item.url, "https://objects.invalid/" + prefix + "/" + item.hash);
    // Objects are stored under the first two digits of their hash, on disk as well as in the URL:
    // a hash starting with ab goes in the folder ab.
    EXPECT_EQ(item.path, fs::path("/data") / "assets" / "objects" / prefix / item.hash);
  }
  EXPECT_EQ(item_hashes, hashes);
}

// The key "a" appears twice and its later value wins, which drops the 0123 hash and leaves size 4.
// Then "z", "b" and "a" all share one hash once case is ignored. Of these "a" sorts first, so the
// single item has size 4 and not 1 or 2, and its hash is in lower case.
TEST(AssetObjectItems, DuplicatesAndCaseGiveTheFirstNameInByteOrder) {
  const std::string a = "ab" + std::string(38, 'c');
  const auto index = qm::test::read_or_fail<AssetIndex>(R"({"objects": {
      "z": {"hash": "ABCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", "size": 1},
      "b": {"hash": "abcccccccccccccccccccccccccccccccccccccc", "size": 2},
      "a": {"hash": "0123456789abcdef0123456789abcdef01234567", "size": 3},
      "a": {"hash": "ABcccccccccccccccccccccccccccccccccccccc", "size": 4}}, "virtual": true})");
  const auto items = asset_object_items(index, "/data", services);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].hash, a);
  EXPECT_EQ(items[0].size, 4u);
  EXPECT_EQ(items[0].url, "https://objects.invalid/ab/" + a);
  EXPECT_EQ(items[0].path, fs::path("/data/assets/objects/ab") / a);
}

// Hashes come from a downloaded document and end up in file paths, so anything but 40 hex digits
// is skipped. One bad object does not fail the whole index: "ok" still gives its item.
TEST(AssetObjectItems, HashesThatAreNoSha1NeverBecomePaths) {
  const auto index = qm::test::read_or_fail<AssetIndex>(R"({"objects": {
      "empty": {"hash": "", "size": 1},
      "one": {"hash": "a", "size": 1},
      "short": {"hash": "abcdef", "size": 1},
      "escape": {"hash": "../../../../../../../../../../../../etc/x", "size": 1},
      "not hex": {"hash": "zzcccccccccccccccccccccccccccccccccccccc", "size": 1},
      "multibyte": {"hash": "\u00e9ccccccccccccccccccccccccccccccccccccc", "size": 1},
      "ok": {"hash": "0123456789abcdef0123456789abcdef01234567", "size": 5}}})");
  qm::test::LogCapture capture;
  const auto items = asset_object_items(index, "/data", services);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].hash, "0123456789abcdef0123456789abcdef01234567");

  const auto warnings = capture.with_message("asset object skipped: hash is not 40 hex digits", qm::log::Level::warn);
  std::set<std::string> warned;
  for (const auto& w : warnings) warned.insert(*w.field("name"));
  // "empty" is missing from this set on purpose: an object with an empty hash is skipped without a
  // warning.
  EXPECT_EQ(warned, (std::set<std::string>{"one", "short", "escape", "not hex", "multibyte"}));

  EXPECT_TRUE(asset_object_items(qm::test::read_or_fail<AssetIndex>(R"({"objects": {}})"), "/data", services).empty());
}

}  // namespace
