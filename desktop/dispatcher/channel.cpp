#include "desktop/dispatcher/channel.hpp"

#include <algorithm>
#include <utility>

namespace qm::desktop {

void EventQueue::set_wake(Wake wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

bool EventQueue::push(ChannelMessage message) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  queue_.push_back(std::move(message));
  if (queue_.size() == 1 && wake_) wake_();
  return true;
}

bool EventQueue::push_all(ChannelId channel, std::vector<std::string> messages) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  if (messages.empty()) return true;
  const bool was_empty = queue_.empty();
  // Room for the batch at once, still growing by doubling when batches pile up.
  if (const auto needed = queue_.size() + messages.size(); needed > queue_.capacity())
    queue_.reserve(std::max(needed, 2 * queue_.capacity()));
  for (auto& json : messages) queue_.push_back(ChannelMessage{channel, std::move(json)});
  if (was_empty && wake_) wake_();
  return true;
}

std::vector<ChannelMessage> EventQueue::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(queue_, {});
}

std::size_t EventQueue::drain(const Deliver& deliver) {
  // Delivered outside the lock, so a receiver may push (or a worker send) without deadlock.
  const auto taken = take();
  for (const auto& message : taken) deliver(message);
  return taken.size();
}

void EventQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  queue_.clear();
}

QueuedChannel::QueuedChannel(ChannelId id, std::shared_ptr<EventQueue> queue)
    : id_(id), queue_(std::move(queue)) {}

bool QueuedChannel::send(std::string json) {
  return queue_->push(ChannelMessage{id_, std::move(json)});
}

bool QueuedChannel::send_all(std::vector<std::string> messages) {
  return queue_->push_all(id_, std::move(messages));
}

}  // namespace qm::desktop
