/*
 * Passes body bytes from the transfer loop to one writer thread through a bounded first-in,
 * first-out queue. A Body gathers chunks into blocks and submits them, finish() submits a last
 * task carrying the expected digest, and work() performs the tasks one at a time on the entry's
 * file. Both sides share the Entry, whose atomic flags publish the failure and the verdict; the
 * mutex guards the queue, its byte count, the spare blocks and the stop flag.
 */
#include "core/download/files/body_writer.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace qm::core {

namespace {

// Chunks gather into blocks this large, so the disk sees few and large writes.
constexpr std::size_t block_size = 64 * 1024;
// How far the loop may get ahead of the disk.
constexpr std::size_t queue_limit = 4 * 1024 * 1024;

}  // namespace

struct BodyWriter::Entry {
  explicit Entry(BodyFile body) : file(std::move(body)) {}

  BodyFile file;  // touched by the writer's thread only
  std::optional<CoreError> failure;
  std::atomic<bool> failed{false};  // set once `failure` holds the first write failure
  std::optional<Verdict> verdict;
  std::atomic<bool> decided{false};  // set once `verdict` holds the outcome of finish()
};

BodyWriter::Body::Body(BodyWriter& writer, std::shared_ptr<Entry> entry)
    : writer_(&writer), entry_(std::move(entry)) {}

BodyWriter::Body::Body(Body&&) noexcept = default;
BodyWriter::Body& BodyWriter::Body::operator=(Body&&) noexcept = default;
// Whichever side lets go of the entry last closes and removes a file that was never placed.
BodyWriter::Body::~Body() = default;

std::expected<void, CoreError> BodyWriter::Body::write(std::span<const char> chunk) {
  // Pairs with the release store in perform(): once the flag reads true, `failure` is complete and
  // no longer changes, so it is read without a lock.
  if (entry_->failed.load(std::memory_order_acquire)) return std::unexpected(*entry_->failure);
  while (!chunk.empty()) {
    if (!block_.bytes) block_ = writer_->take_block();
    // A chunk of 100,000 bytes meeting an empty block fills it with 65,536, which are handed over;
    // the other 34,464 wait in a new block for the next write() or finish().
    const std::size_t taken = std::min(chunk.size(), block_size - block_.size);
    std::memcpy(block_.bytes.get() + block_.size, chunk.data(), taken);
    block_.size += taken;
    chunk = chunk.subspan(taken);
    if (block_.size == block_size) hand_over_block();
  }
  return {};
}

void BodyWriter::Body::finish(std::string expected_hash) {
  // The part-filled block goes first: tasks run in order, so the digest then covers the last bytes
  // too.
  if (block_.bytes) hand_over_block();
  writer_->submit({entry_, {}, std::move(expected_hash)});
}

std::optional<BodyWriter::Verdict> BodyWriter::Body::verdict() {
  if (!entry_->decided.load(std::memory_order_acquire)) return std::nullopt;
  return *entry_->verdict;
}

void BodyWriter::Body::hand_over_block() {
  writer_->submit({entry_, std::exchange(block_, {}), std::nullopt});
}

BodyWriter::BodyWriter(std::function<void()> wake) : wake_(std::move(wake)), worker_([this] { work(); }) {}

BodyWriter::~BodyWriter() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  has_tasks_.notify_all();
  worker_.join();
}

BodyWriter::Body BodyWriter::start(BodyFile file) { return Body(*this, std::make_shared<Entry>(std::move(file))); }

BodyWriter::Block BodyWriter::take_block() {
  {
    std::lock_guard lock(mutex_);
    if (!spare_blocks_.empty()) {
      Block block{std::move(spare_blocks_.back())};
      spare_blocks_.pop_back();
      return block;
    }
  }
  return Block{std::make_unique_for_overwrite<char[]>(block_size)};
}

void BodyWriter::submit(Task task) {
  {
    std::unique_lock lock(mutex_);
    // Tested before the task's bytes are added, so the queue can pass the limit, but by less than
    // one block.
    has_room_.wait(lock, [this] { return queued_bytes_ < queue_limit; });
    queued_bytes_ += task.block.size;
    tasks_.push_back(std::move(task));
  }
  has_tasks_.notify_one();
}

void BodyWriter::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    has_tasks_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    // Stopping wins over queued tasks, but a task already begun is performed to its end before the
    // thread can be joined.
    if (stopping_) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    perform(task);
    const std::size_t written = task.block.size;
    auto bytes = std::move(task.block.bytes);
    task = {};  // may be the last hold on an abandoned body, whose removal is better unlocked
    lock.lock();
    // Subtracted only after the write, so the block being written still counts against the limit.
    queued_bytes_ -= written;
    if (bytes) spare_blocks_.push_back(std::move(bytes));
    has_room_.notify_one();
  }
}

void BodyWriter::perform(Task& task) {
  Entry& entry = *task.entry;
  if (task.finish_with) {
    if (entry.failed.load(std::memory_order_relaxed)) {
      entry.verdict = std::unexpected(*entry.failure);
    } else if (auto digest = entry.file.finish(); !digest) {
      entry.verdict = std::unexpected(std::move(digest).error());
    } else {
      entry.verdict = entry.file.place_if_matches(*task.finish_with, *digest);
    }
    // The flag is set before the wake-up, so a loop woken by it finds the verdict.
    entry.decided.store(true, std::memory_order_release);
    wake_();
    return;
  }
  if (entry.failed.load(std::memory_order_relaxed)) return;
  if (auto written = entry.file.accept({task.block.bytes.get(), task.block.size}); !written) {
    entry.failure = std::move(written).error();
    entry.failed.store(true, std::memory_order_release);
  }
}

}  // namespace qm::core
