/*
 * Checks how the instances folder is turned into a list: what counts as an instance, how the list
 * is ordered and what is logged on the way. Most tests write instances through the store and then
 * scan the same data folder. A damaged instance costs only itself, whereas an instances path that
 * cannot be listed fails the whole scan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/instances/store.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
namespace fs = std::filesystem;
using qm::test::TempDir;

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, so the
// calling test goes on.
void put(const TempDir& data, std::string id, std::string name, std::optional<std::uint64_t> last_played) {
  Instance instance{.id = std::move(id), .name = std::move(name), .version = "1.21", .created_at = 1,
                    .last_played = last_played};
  ASSERT_TRUE(write_instance(data.path(), instance));
}

std::vector<std::string> ids_of(const std::vector<Instance>& instances) {
  std::vector<std::string> ids;
  for (const auto& instance : instances) ids.push_back(instance.id);
  return ids;
}

// A missing folder is the normal state before the first instance is created, so it is a success
// and not an error.
TEST(ScanInstances, NoInstancesFolderGivesAnEmptyList) {
  TempDir data;
  auto scanned = scan_instances(data.path());
  ASSERT_TRUE(scanned);
  EXPECT_TRUE(scanned->empty());
}

TEST(ScanInstances, AnInstancesPathThatCannotBeListedIsIo) {
  TempDir data;
  // A regular file in the folder's place exists but cannot be iterated, which sets this case apart
  // from the missing folder above.
  qm::test::write_file(data / "instances", "a file, not a folder");
  auto scanned = scan_instances(data.path());
  ASSERT_FALSE(scanned);
  const auto* io = scanned.error().get<err::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, data / "instances");
}

// Times 300, 200, 200 and 100 give the first four places. The tie at 200 is settled by the
// lower-cased name: "abc" comes before "zed", although a capital Z sorts before a small a in raw
// bytes. Those never played follow by name alone, with Cyrillic after Latin.
TEST(ScanInstances, PlayedFirstMostRecentFirstThenTheRestByLowerCasedName) {
  TempDir data;
  put(data, "b-old", "Beta", 100);
  put(data, "zeta", "zeta", std::nullopt);
  put(data, "a-new", "Alpha", 300);
  put(data, "alpha", "alpha", std::nullopt);
  put(data, "banana", "Banana", std::nullopt);
  put(data, "tie-z", "Zed", 200);
  put(data, "tie-a", "abc", 200);
  // Cyrillic capitals sort among their lower-case letters, not before them.
  put(data, "cyr-b", "Банан", std::nullopt);
  put(data, "cyr-a", "арбуз", std::nullopt);

  auto scanned = scan_instances(data.path());
  ASSERT_TRUE(scanned) << scanned.error().message();
  EXPECT_EQ(ids_of(*scanned), (std::vector<std::string>{"a-new", "tie-a", "tie-z", "b-old", "alpha", "banana",
                                                        "zeta", "cyr-a", "cyr-b"}));
}

TEST(ScanInstances, SkipsBrokenInstancesWithAWarningAndUnreadableOnesQuietly) {
  TempDir data;
  put(data, "good", "Good", std::nullopt);
  // Two kinds of damage are covered: here a field has the wrong type, and below the JSON is well
  // formed but names an unknown loader.
  qm::test::write_file(data / "instances" / "broken" / "instance.json", R"({"id":"broken","name":3})");
  qm::test::write_file(data / "instances" / "odd-loader" / "instance.json",
                       R"({"id":"odd-loader","name":"Odd","version":"1.21","loader":{"kind":"rift"},)"
                       R"("createdAt":1,"playTimeSecs":0})");
  fs::create_directories(data / "instances" / "vanilla" / "saves");  // the shared folder of plain play
  qm::test::write_file(data / "instances" / "stray.txt", "not an instance");

  // Capturing starts after the setup, so only what the scan logs is counted.
  qm::test::LogCapture logs;
  auto scanned = scan_instances(data.path());
  ASSERT_TRUE(scanned) << scanned.error().message();
  EXPECT_EQ(ids_of(*scanned), std::vector<std::string>{"good"});

  auto warnings = logs.with_message("skipping broken instance", qm::log::Level::warn);
  ASSERT_EQ(warnings.size(), 2u);
  std::vector<std::string> folders;
  for (const auto& warning : warnings) {
    EXPECT_EQ(warning.target, "qm_core::instances");
    ASSERT_TRUE(warning.field("folder"));
    ASSERT_TRUE(warning.field("error"));
    folders.push_back(*warning.field("folder"));
  }
  // The scan meets folders in no fixed order, so the warnings are sorted before they are compared.
  std::ranges::sort(folders);
  EXPECT_EQ(folders, (std::vector<std::string>{(data / "instances" / "broken").string(),
                                               (data / "instances" / "odd-loader").string()}));
  // With the two warnings as the only events, the folder without an instance.json and the stray
  // file must have been passed over without a log entry.
  EXPECT_EQ(logs.events().size(), 2u);
}

}  // namespace
