// Changes to one instance through core: each under the instance's lock, so concurrent renames,
// memory changes and play-time saves neither lose one another nor leave a broken file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/fs.hpp"
#include "core/instances/edit.hpp"
#include "core/instances/store.hpp"
#include "core/launch/play_time.hpp"
#include "core/json/json.hpp"
#include "core/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
namespace fs = std::filesystem;
using qm::test::TempDir;

// A failed creation only marks the test as failed, since EXPECT does not leave this function. The
// caller then gets a default Instance, so its later checks may fail as well; the first message is
// the one that tells why.
Instance made(const TempDir& data, std::string_view name) {
  auto created = create_instance_on_disk(data.path(), name, "1.20.1", loader::Vanilla{});
  EXPECT_TRUE(created) << created.error().message();
  return created.value_or(Instance{});
}

// The absent value and zero are different inputs: std::nullopt is accepted and comes back as
// std::nullopt, while 0 is refused as a number below the minimum. Both bounds belong to the range,
// so only the values one step outside them fail.
TEST(InstanceMemory, TakesNoneOrANumberWithinTheSettingsBounds) {
  const struct {
    std::optional<std::uint32_t> mb;
    bool accepted;
  } cases[] = {
      {std::nullopt, true}, {min_memory_mb, true},      {max_memory_mb, true}, {6144, true},
      {0, false},           {min_memory_mb - 1, false}, {max_memory_mb + 1, false},
  };
  for (const auto& c : cases) {
    const auto memory = InstanceMemory::from_mb(c.mb);
    ASSERT_EQ(memory.has_value(), c.accepted) << c.mb.value_or(0);
    if (memory) {
      EXPECT_EQ(memory->mb(), c.mb);
    }
  }
}

// A name of three spaces is refused before the file changes. The stored instance is compared whole
// with the one returned at creation, so a change to another field would show up too, not just a
// changed name.
TEST(UpdateInstance, AFailedChangeWritesNothingAndAMissingInstanceIsNotCreated) {
  TempDir data;
  const Instance before = made(data, "Kept");
  auto renamed = rename_instance(data.path(), before.id, "   ");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message(), "invalid setting: instance name must be 1\u201340 characters");
  EXPECT_EQ(read_instance(data.path(), before.id).value(), before);

  // The memory value is a valid object here, so the failure has to come from reaching the instance
  // on disk, hence Io. The folder check guards against an edit that creates the directory on its
  // way to failing.
  auto missing = set_instance_memory(data.path(), "ghost", *InstanceMemory::from_mb(2048));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is<err::Io>());
  EXPECT_FALSE(fs::exists(data / "instances" / "ghost"));
}

TEST(UpdateInstance, TheSharedVanillaFolderIsRefusedAsAnInstanceId) {
  TempDir data;
  // The folder is filled first so that the refusals below cannot be put down to a missing folder.
  // They must come from the id itself, and the world is read back only after the delete has been
  // tried.
  qm::test::write_file(data / "instances" / "vanilla" / "saves" / "world" / "level.dat", "world");
  const std::string refused = "invalid setting: bad instance id: vanilla";
  EXPECT_EQ(rename_instance(data.path(), "vanilla", "x").error().message(), refused);
  EXPECT_EQ(set_instance_memory(data.path(), "vanilla", *InstanceMemory::from_mb(std::nullopt)).error().message(),
            refused);
  EXPECT_EQ(record_play_session(data.path(), "vanilla", {.seconds = 1, .ended_at = 1}).error().message(), refused);
  EXPECT_EQ(delete_instance(data.path(), "vanilla").error().message(), refused);
  EXPECT_EQ(qm::test::read_file(data / "instances" / "vanilla" / "saves" / "world" / "level.dat"), "world");
  EXPECT_FALSE(fs::exists(data / "instances" / "vanilla" / "instance.json"));
}

TEST(UpdateInstance, ConcurrentRenamesMemoryChangesAndPlayTimeSavesAreAllKept) {
  TempDir data;
  const Instance start = made(data, "Busy");
  const fs::path file = data / "instances" / start.id / "instance.json";
  constexpr int savers = 4, saves_each = 50, renamers = 2, memory_setters = 2, changes_each = 50;

  // Declared outside the inner block because the threads hold references to these counters. They
  // must outlive the joins that happen when the block ends.
  std::atomic<bool> done = false;
  std::atomic<int> failures = 0, unreadable = 0, missing_from_list = 0;
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < savers; ++t) {
      writers.emplace_back([&] {
        for (int i = 0; i < saves_each; ++i) {
          if (!record_play_session(data.path(), start.id, {.seconds = 1, .ended_at = 1700000000u + i})) ++failures;
        }
      });
    }
    for (int t = 0; t < renamers; ++t) {
      // The index t is captured by value because the loop changes it while the thread runs. With t
      // * 1000 + i, renamer 0 writes "Name 0" to "Name 49" and renamer 1 writes "Name 1000" to
      // "Name 1049", so no two renames ask for the same name.
      writers.emplace_back([&, t] {
        for (int i = 0; i < changes_each; ++i) {
          if (!rename_instance(data.path(), start.id, "Name " + std::to_string(t * 1000 + i))) ++failures;
        }
      });
    }
    for (int t = 0; t < memory_setters; ++t) {
      writers.emplace_back([&] {
        for (int i = 0; i < changes_each; ++i) {
          const auto memory = InstanceMemory::from_mb(min_memory_mb + static_cast<std::uint32_t>(i));
          if (!set_instance_memory(data.path(), start.id, *memory)) ++failures;
        }
      });
    }
    // The reader runs beside the writers and parses the file straight from disk. The file existed
    // before the threads started, so an absent, empty or half-written one at any moment counts as
    // unreadable, and a scan that fails or lists anything but this instance counts as missing.
    std::jthread reader([&] {
      while (!done) {
        const auto bytes = read_file_if_exists(file);
        if (!bytes || !*bytes || !qm::json::read<Instance>(**bytes)) ++unreadable;
        const auto listed = scan_instances(data.path());
        if (!listed || listed->size() != 1 || listed->front().id != start.id) ++missing_from_list;
      }
    });
    // Clearing the vector joins the writers, so done is set only after their last change. The
    // order matters: the reader watches nothing but done, and its destructor would wait forever if
    // the flag were not set before the block ends.
    writers.clear();
    done = true;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(unreadable, 0);
  EXPECT_EQ(missing_from_list, 0);

  const auto end = read_instance(data.path(), start.id);
  ASSERT_TRUE(end) << end.error().message();
  // 4 savers with 50 saves of one second make 200 seconds. Two saves that read the same old total
  // would leave less than that.
  EXPECT_EQ(end->play_time_secs, std::uint64_t{savers * saves_each}) << "a save was lost";
  // Which rename or memory change comes last depends on scheduling, so only the shared prefix and
  // the presence of a memory value can be checked.
  EXPECT_TRUE(end->name.starts_with("Name ")) << end->name;
  EXPECT_TRUE(end->memory_mb);
  std::vector<fs::path> entries(fs::directory_iterator(file.parent_path()), fs::directory_iterator{});
  // Directory order is unspecified, so the entries are sorted before the comparison with the exact
  // expected list.
  std::ranges::sort(entries);
  EXPECT_EQ(entries, (std::vector<fs::path>{file, file.parent_path() / "minecraft"})) << "no temporary file is left";
}

}  // namespace
