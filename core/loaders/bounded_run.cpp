/*
 * Shares the indexes 0 to count - 1 among several threads, the calling one included. Each worker
 * loops in BoundedRun::work over one atomic counter; the first failure is kept under a mutex, and
 * a flag then tells the others to stop.
 */
#include "core/loaders/bounded_run.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace qm::core {

namespace {

class BoundedRun {
 public:
  BoundedRun(std::size_t count, const IndexedStep& step) : count_(count), step_(step) {}

  void work() {
    while (!failed_.load()) {
      // Each index goes to one worker; with count 3, a worker that draws 3 or more is finished.
      const std::size_t index = next_.fetch_add(1);
      if (index >= count_) return;
      if (auto done = step_(index); !done) {
        std::lock_guard lock(mutex_);
        // Steps running side by side may fail too; their later errors are dropped.
        if (!first_failure_) first_failure_ = std::move(done).error();
        failed_.store(true);
      }
    }
  }

  std::expected<void, CoreError> result() {
    if (first_failure_) return std::unexpected(std::move(*first_failure_));
    return {};
  }

 private:
  const std::size_t count_;
  const IndexedStep& step_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::optional<CoreError> first_failure_;
};

}  // namespace

std::expected<void, CoreError> run_bounded(std::size_t count, std::size_t limit, const IndexedStep& step) {
  BoundedRun run(count, step);
  // Count 5 with limit 8 gives 5 workers, limit 0 gives 1, and count 0 gives none.
  const std::size_t workers = std::min(count, std::max<std::size_t>(limit, 1));
  {
    // The jthreads join as this scope closes, so result can read the failure without the lock.
    std::vector<std::jthread> threads;
    try {
      for (std::size_t i = 1; i < workers; ++i) threads.emplace_back([&run] { run.work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for only means less at once: the ones running share the work.
    }
    if (workers > 0) run.work();
  }
  return run.result();
}

}  // namespace qm::core
