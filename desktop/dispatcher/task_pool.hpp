#pragma once
// A fixed set of worker threads that run commands; a task may block its worker (HTTP, disk, children).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qm::desktop {

class TaskPool {
 public:
  using Task = std::move_only_function<void()>;

  // At least one worker, whatever the count says.
  explicit TaskPool(std::size_t workers);
  // Runs every task already queued, then joins the workers.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues the task in order; false once the pool is stopping, and the task is then not run.
  bool submit(Task task);
  std::size_t size() const { return workers_.size(); }

  // A worker count for this machine: its hardware threads, at least 4, since tasks block.
  static std::size_t default_workers();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace qm::desktop
