/*
 * Workers wait on one condition variable and take tasks from the front of a shared queue, running
 * each one outside the lock so the others can go on. Stopping refuses new tasks but lets the
 * queued ones finish.
 */
#include "desktop/dispatcher/task_pool.hpp"

#include <algorithm>
#include <exception>

#include "core/log/log.hpp"

namespace qm::desktop {

namespace {

constexpr std::string_view log_target = "quillmarsh_launcher_lib::tasks";

// A task that throws must not take its worker down with it.
void run_guarded(TaskPool::Task& task) {
  try {
    task();
  } catch (const std::exception& e) {
    log::error(log_target, "task failed", {{"error", e.what()}});
  } catch (...) {
    log::error(log_target, "task failed", {{"error", "unknown exception"}});
  }
}

}  // namespace

TaskPool::TaskPool(std::size_t workers) {
  workers = std::max<std::size_t>(workers, 1);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  // Destroying the threads joins them, so this blocks until the last queued task has ended.
  workers_.clear();
}

bool TaskPool::submit(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

std::size_t TaskPool::default_workers() {
  // The hardware count may be 0 when unknown: 0 or 2 gives 4, 16 stays 16.
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 4);
}

void TaskPool::work() {
  while (true) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Waking with an empty queue means the pool is stopping.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    run_guarded(task);
  }
}

}  // namespace qm::desktop
