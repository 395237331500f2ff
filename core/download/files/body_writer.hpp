#pragma once
// Writes transfer bodies on a thread of its own, so the transfer loop only receives: each body's
// chunks are written and digested there in order, and a finished body is verified and placed
// there too, its verdict left for the loop to pick up. A loop that gets more than a few MiB ahead
// of the disk waits for it.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/download/files/body_file.hpp"
#include "core/error.hpp"

namespace qm::core {

class BodyWriter {
  struct Entry;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

 public:
  using Verdict = std::expected<void, CoreError>;

  // One body as the loop sees it. Dropped before finish(), its file is abandoned and removed.
  class Body {
   public:
    Body(Body&&) noexcept;
    Body& operator=(Body&&) noexcept;
    ~Body();

    // Queues a copy of the chunk; the first failure of an earlier write or of opening the file,
    // once the writer has met it.
    std::expected<void, CoreError> write(std::span<const char> chunk);
    // The body is complete: it is closed, verified against `expected_hash` and placed or removed.
    void finish(std::string expected_hash);
    // The outcome of finish(), once the writer has reached it.
    std::optional<Verdict> verdict();

   private:
    friend class BodyWriter;
    Body(BodyWriter& writer, std::shared_ptr<Entry> entry);
    void hand_over_block();

    BodyWriter* writer_;
    std::shared_ptr<Entry> entry_;
    Block block_;  // filled here, handed over when full
  };

  // `wake` is called on the writer's thread whenever a verdict is ready.
  explicit BodyWriter(std::function<void()> wake);
  BodyWriter(const BodyWriter&) = delete;
  BodyWriter& operator=(const BodyWriter&) = delete;
  // Drops the work not yet done; the files of bodies never placed are removed.
  ~BodyWriter();

  Body start(BodyFile file);

 private:
  struct Task {
    std::shared_ptr<Entry> entry;
    Block block;
    std::optional<std::string> finish_with;  // the expected digest of a finished body
  };

  Block take_block();
  void submit(Task task);
  void work();
  void perform(Task& task);

  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable has_tasks_;
  std::condition_variable has_room_;
  std::deque<Task> tasks_;
  std::size_t queued_bytes_ = 0;
  std::vector<std::unique_ptr<char[]>> spare_blocks_;
  bool stopping_ = false;
  std::thread worker_;  // last, so it starts once everything it uses is there
};

}  // namespace qm::core
