/*
 * Checks how TaskPool runs, orders and finishes its tasks. Results are read after an inner block
 * has destroyed the pool, because its destructor waits for queued tasks and so makes them
 * complete.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "desktop/dispatcher/task_pool.hpp"

using qm::desktop::TaskPool;

namespace {

// Counts arrivals; waiting is bounded so that a pool that serialises its tasks fails, not hangs.
class Rendezvous {
 public:
  explicit Rendezvous(int expected) : expected_(expected) {}
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    all_.notify_all();
    // The predicate is checked before sleeping, so the last arrival passes straight through. With
    // fewer than four workers the count never reaches 4 in time and this returns false.
    return all_.wait_for(lock, std::chrono::seconds(60), [&] { return arrived_ >= expected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  int arrived_ = 0;
  const int expected_;
};

TEST(TaskPool, RunsTasksOnAllItsWorkersSideBySide) {
  constexpr int workers = 4;
  Rendezvous rendezvous(workers);
  std::atomic<int> met{0};
  {
    TaskPool pool(workers);
    ASSERT_EQ(pool.size(), std::size_t{workers});
    for (int i = 0; i < workers; ++i) {
      ASSERT_TRUE(pool.submit([&] {
        if (rendezvous.arrive_and_wait()) ++met;
      }));
    }
  }
  EXPECT_EQ(met.load(), workers);
}

TEST(TaskPool, FinishesEveryQueuedTaskBeforeItStops) {
  std::vector<int> order;
  {
    TaskPool pool(1);
    // One worker means one task at a time, so the vector needs no lock and must end up in
    // submission order.
    for (int i = 0; i < 100; ++i) pool.submit([&order, i] { order.push_back(i); });
  }
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(TaskPool, ATaskThatThrowsLeavesItsWorkerRunning) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(1);
    pool.submit([] { throw std::runtime_error("boom"); });
    // An int is no std::exception, so the worker has to survive thrown values of other types too.
    pool.submit([] { throw 42; });
    pool.submit([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 1);
}

TEST(TaskPool, HasAtLeastOneWorker) {
  TaskPool pool(0);
  EXPECT_EQ(pool.size(), 1u);
  EXPECT_GE(TaskPool::default_workers(), 4u);
}

}  // namespace
