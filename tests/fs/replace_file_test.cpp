/*
 * Checks that replacing a file swaps in complete new text through a temporary file beside the
 * target. The first tests look at the temporary names alone, which must be unique even between
 * threads. The others call replace_file in a temporary folder and inspect both the content and the
 * folder listing, since a leftover temporary would appear there. The last test races several
 * writers against a reader to show that no partial text is ever visible.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/fs.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace qm::core;
namespace fs = std::filesystem;
using qm::test::TempDir;

// Directory iteration has no guaranteed order, so the callers compare listings that should hold
// exactly one name.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(UniqueTempPath, SitsBesideTheTargetWithItsSuffix) {
  const fs::path target = "/data/instances/a/instance.json";
  for (const std::string suffix : {".tmp", ".part"}) {
    const auto temp = unique_temp_path(target, suffix);
    EXPECT_EQ(temp.parent_path(), target.parent_path());
    const auto name = temp.filename().string();
    ASSERT_TRUE(name.starts_with("instance.json.")) << name;
    ASSERT_TRUE(name.ends_with(suffix)) << name;
    // What remains between the target's name and the suffix is the unique part: 16 lower-case
    // hexadecimal digits.
    const auto middle = name.substr(std::string("instance.json.").size(),
                                    name.size() - std::string("instance.json.").size() - suffix.size());
    EXPECT_EQ(middle.size(), 16u) << name;
    EXPECT_EQ(middle.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
  }
}

TEST(UniqueTempPath, NeverRepeatsAcrossThreads) {
  constexpr int threads = 8, per_thread = 2000;
  std::mutex lock;
  std::set<fs::path> seen;
  std::vector<std::jthread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // Names are gathered per thread and merged at the end, so the lock does not serialise the
      // calls under test.
      std::vector<fs::path> mine;
      for (int i = 0; i < per_thread; ++i) mine.push_back(unique_temp_path("x/settings.json"));
      std::lock_guard guard(lock);
      seen.insert(mine.begin(), mine.end());
    });
  }
  // Destroying the jthreads joins them. Without this, seen could be read while a thread is still
  // inserting; afterwards it must hold 8 * 2000 = 16000 different paths.
  pool.clear();
  EXPECT_EQ(seen.size(), std::size_t{threads * per_thread});
}

TEST(ReplaceFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  const auto target = dir / "nested" / "doc.json";
  // The longer text goes first, so overwriting in place without truncation would leave its tail
  // behind "short". The nested folder does not exist yet and is created by this call.
  ASSERT_TRUE(replace_file(target, "a much longer first text", Durability::cached));
  ASSERT_TRUE(replace_file(target, "short", Durability::flushed));
  EXPECT_EQ(qm::test::read_file(target), "short");
  EXPECT_EQ(names_in(dir / "nested"), std::vector<std::string>{"doc.json"});
}

TEST(ReplaceFile, LeavesAFileWithTheOldFixedTemporaryNameAlone) {
  TempDir dir;
  const auto target = dir / "instance.json";
  qm::test::write_file(dir / "instance.json.part", "someone else's half-written file");
  ASSERT_TRUE(replace_file(target, "{}", Durability::cached));
  EXPECT_EQ(qm::test::read_file(dir / "instance.json.part"), "someone else's half-written file");
}

TEST(ReplaceFile, FailedRenameRemovesTheTemporaryAndKeepsTheTarget) {
  TempDir dir;
  const auto target = dir / "doc.json";
  // A folder with content stands where the file should go, which makes the final rename fail after
  // the temporary has been written. The error names the target and not the temporary.
  fs::create_directories(target);
  qm::test::write_file(target / "kept", "kept");
  auto replaced = replace_file(target, "new", Durability::cached);
  ASSERT_FALSE(replaced);
  ASSERT_TRUE(replaced.error().is<err::Io>());
  EXPECT_EQ(replaced.error().get<err::Io>()->path, target);
  EXPECT_EQ(qm::test::read_file(target / "kept"), "kept");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.json"});
}

TEST(ReplaceFile, ConcurrentWritersAlwaysLeaveOneWholeText) {
  TempDir dir;
  const auto target = dir / "instance.json";
  // Length and letter both depend on the writer, so a mix of two texts is detectable. Writer 2
  // gives 4096 + 1024 = 5120 times 'c'.
  const auto text_of = [](int writer) { return std::string(4096 + writer * 512, static_cast<char>('a' + writer)); };
  // The file exists before the threads start, so the reader may treat a missing file as an error.
  ASSERT_TRUE(replace_file(target, text_of(0), Durability::cached));
  std::atomic<bool> failed = false;
  std::atomic<int> torn = 0;
  {
    // Leaving this block joins all the threads, so the checks below see the final counts and no
    // temporary still in use.
    std::vector<std::jthread> pool;
    for (int writer = 0; writer < 6; ++writer) {
      pool.emplace_back([&, writer] {
        for (int i = 0; i < 200; ++i) {
          if (!replace_file(target, text_of(writer), Durability::cached)) failed = true;
        }
      });
    }
    pool.emplace_back([&] {
      for (int i = 0; i < 400; ++i) {
        const auto read = read_file_if_exists(target);
        // The outer result is a failed read and the inner one a missing file. Neither may happen
        // while the file is being replaced.
        if (!read || !*read) { ++torn; continue; }
        const auto& text = **read;
        // The first letter tells which writer's text this should be, and the whole text is then
        // compared with it. An empty file maps to -1 and counts as torn.
        const int writer = text.empty() ? -1 : text.front() - 'a';
        if (writer < 0 || writer >= 6 || text != text_of(writer)) ++torn;
      }
    });
  }
  EXPECT_FALSE(failed);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"instance.json"});
}

}  // namespace
