// The writer thread that takes bodies off the transfer loop: what reaches the disk, in which
// order, and what a failed or abandoned body leaves behind.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/download/files/body_writer.hpp"
#include "core/download/digest.hpp"
#include "tests/support/digests.hpp"
#include "tests/support/part_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using qm::test::sha1_hex;

using namespace qm::core;
namespace fs = std::filesystem;

// The pattern repeats every 253 bytes, a length that shares no factor with a power of two. A block
// of such a size that is lost, doubled or swapped therefore shifts the pattern and shows up in the
// comparison.
std::string body_of(std::size_t size, char seed) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(seed + i % 253);
  return body;
}

// Counts the writer's wake-ups; each finished body gives one, after its verdict is set.
class Wakes {
 public:
  // The callback keeps a pointer to this object, so the object must outlive the writer that calls
  // it.
  std::function<void()> callback() {
    return [this] {
      {
        std::lock_guard lock(mutex_);
        ++count_;
      }
      changed_.notify_all();
    };
  }
  // The count is a running total and is never reset, so a test that waits a second time must ask
  // for 2, not 1.
  void wait_for(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// A sink whose every chunk fails as a full disk would.
class FullDisk final : public DownloadSink {
 public:
  explicit FullDisk(fs::path path) : path_(std::move(path)) {}
  std::expected<void, CoreError> open() override { return {}; }
  // Opening succeeds and the first chunk fails, so the error arises on the writer's side after the
  // body was accepted. It is stored for write_failure as well as signalled by the false.
  bool accept(std::span<const char>) override {
    failure_ = io_error(path_, std::make_error_code(std::errc::no_space_on_device));
    return false;
  }
  std::expected<std::string, CoreError> close() override { return std::string(); }
  const std::optional<CoreError>& write_failure() const override { return failure_; }

 private:
  fs::path path_;
  std::optional<CoreError> failure_;
};

class Writer : public ::testing::Test {
 protected:
  BodyWriter::Body start(const fs::path& target, const SinkFactory& sink) {
    return writer.start(BodyFile(target, HashAlgorithm::sha1, sink));
  }
  BodyWriter::Body start(const fs::path& target) { return start(target, plain); }

  qm::test::TempDir dir;
  const SinkFactory plain;
  // Declared before the writer and so destroyed after it, which keeps the callback valid until the
  // writer has stopped.
  Wakes wakes;
  BodyWriter writer{wakes.callback()};
};

TEST_F(Writer, InterleavedBodiesEachArriveWholeAndInOrder) {
  // Odd chunk sizes cross block edges, and together the bodies are far more than the writer
  // holds queued at once.
  const std::vector<std::string> bodies = {body_of(5'000'003, 'a'), body_of(3'333'333, 'k'), body_of(17, 'z')};
  std::vector<BodyWriter::Body> written;
  for (std::size_t i = 0; i < bodies.size(); ++i) written.push_back(start(dir / std::to_string(i)));
  constexpr std::size_t chunk = 12'345;
  // Runs to the length of the first body, the longest; shorter ones drop out when used up. The
  // first takes 406 writes, the last of 278 bytes, and the 17-byte body takes one, since substr
  // cuts at the end.
  for (std::size_t offset = 0; offset < bodies[0].size(); offset += chunk) {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      if (offset >= bodies[i].size()) continue;
      ASSERT_TRUE(written[i].write(std::string_view(bodies[i]).substr(offset, chunk)));
    }
  }
  for (std::size_t i = 0; i < bodies.size(); ++i) written[i].finish(sha1_hex(bodies[i]));
  wakes.wait_for(static_cast<int>(bodies.size()));

  for (std::size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    const auto verdict = written[i].verdict();
    // A verdict has two layers: the optional tells whether the body is finished, and the result
    // inside it tells whether the file was placed or why not.
    ASSERT_TRUE(verdict.has_value());
    ASSERT_TRUE(verdict->has_value()) << verdict->error().message();
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of content.
    EXPECT_TRUE(qm::test::read_file(dir / std::to_string(i)) == bodies[i]);
    EXPECT_TRUE(qm::test::part_files_of(dir / std::to_string(i)).empty());
  }
}

TEST_F(Writer, VerdictPlacesOnlyTheExpectedDigest) {
  struct Case {
    const char* name;
    std::string body;
    std::string expected_hash;
    bool placed;
  };
  const Case cases[] = {
      {"matching", "the body", sha1_hex("the body"), true},
      {"empty", "", sha1_hex(""), true},
      {"wrong", "another body", sha1_hex("the body"), false},
  };
  int finished = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir / c.name;
    // The earlier content shows which way it went: a matching body replaces it, and a mismatch
    // must leave it untouched.
    qm::test::write_file(target, "old content");
    auto body = start(target);
    // The empty case makes no write at all, so finish alone must still produce an empty file.
    if (!c.body.empty()) {
      ASSERT_TRUE(body.write(c.body));
    }
    body.finish(c.expected_hash);
    wakes.wait_for(++finished);

    const auto verdict = body.verdict();
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(verdict->has_value(), c.placed);
    if (c.placed) {
      EXPECT_EQ(qm::test::read_file(target), c.body);
    } else {
      const auto* mismatch = verdict->error().get<err::HashMismatch>();
      ASSERT_NE(mismatch, nullptr) << verdict->error().message();
      // The error names the final target, not the temporary part file the bytes went to.
      EXPECT_EQ(mismatch->path, target);
      EXPECT_EQ(mismatch->actual, sha1_hex(c.body));
      EXPECT_EQ(qm::test::read_file(target), "old content");
    }
    EXPECT_TRUE(qm::test::part_files_of(target).empty());
  }
}

TEST_F(Writer, NoVerdictBeforeFinish) {
  auto body = start(dir / "open");
  ASSERT_TRUE(body.write(std::string("part of it")));
  auto other = start(dir / "other");
  other.finish(sha1_hex(""));
  // The wake belongs to the other body, which was started later, so the writer has been at work
  // and the open body still has no verdict.
  wakes.wait_for(1);
  EXPECT_FALSE(body.verdict().has_value());
}

TEST_F(Writer, AbandonedBodyLeavesNoFile) {
  const fs::path target = dir / "abandoned";
  qm::test::write_file(target, "old content");
  {
    auto body = start(target);
    ASSERT_TRUE(body.write(body_of(300'000, 'q')));
  }
  // Bodies are handled in order, so the abandoned one is gone once a later one has its verdict.
  auto later = start(dir / "later");
  later.finish(sha1_hex(""));
  wakes.wait_for(1);
  EXPECT_TRUE(qm::test::part_files_of(target).empty());
  EXPECT_EQ(qm::test::read_file(target), "old content");
}

TEST_F(Writer, WriteFailureComesBackToTheNextWriteAndTheVerdict) {
  const fs::path target = dir / "full";
  const SinkFactory full_disk = [](const fs::path& part, HashAlgorithm) { return std::make_unique<FullDisk>(part); };
  auto body = start(target, full_disk);
  ASSERT_TRUE(body.write(body_of(100'000, 'f'))) << "the writer has not met the failure yet";
  // Used as a marker: once this later body has its verdict, the chunk queued before it has met the
  // full disk, so the next write is sure to see the failure.
  auto later = start(dir / "later");
  later.finish(sha1_hex(""));
  wakes.wait_for(1);

  const auto refused = body.write(std::string("more"));
  ASSERT_FALSE(refused.has_value());
  const auto* io = refused.error().get<err::Io>();
  ASSERT_NE(io, nullptr) << refused.error().message();
  EXPECT_EQ(io->error, std::errc::no_space_on_device);
  // The failing path is the part file, which lies in the same directory as its target.
  EXPECT_EQ(io->path.parent_path(), dir.path());

  body.finish(sha1_hex(""));
  wakes.wait_for(2);
  const auto verdict = body.verdict();
  ASSERT_TRUE(verdict.has_value());
  ASSERT_FALSE(verdict->has_value());
  // The verdict repeats the write error; the hash given to finish does not turn it into a
  // mismatch.
  EXPECT_EQ(verdict->error().message(), refused.error().message());
  EXPECT_FALSE(fs::exists(target));
}

TEST(WriterStop, DroppingTheWriterRemovesEveryUnplacedFile) {
  qm::test::TempDir dir;
  const SinkFactory plain;
  // Kept outside the block so that the handles outlive the writer and are destroyed only after it
  // has stopped.
  std::vector<BodyWriter::Body> bodies;
  {
    BodyWriter writer([] {});
    for (int i = 0; i < 8; ++i) {
      bodies.push_back(writer.start(BodyFile(dir / std::to_string(i), HashAlgorithm::sha1, plain)));
      ASSERT_TRUE(bodies.back().write(body_of(700'000, 'd')));
    }
    // Only this body is finished, so only file 0 may remain. The loop below accepts it without
    // requiring it.
    bodies[0].finish(sha1_hex(body_of(700'000, 'd')));
  }
  bodies.clear();
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const auto name = entry.path().filename().string();
    EXPECT_TRUE(name == "0") << name << " is left";
  }
}

}  // namespace
