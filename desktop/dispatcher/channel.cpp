#include "desktop/dispatcher/channel.hpp"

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

std::size_t EventQueue::drain(const Deliver& deliver) {
  std::deque<ChannelMessage> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(queue_);
  }
  // Delivered outside the lock, so a receiver may push (or a worker send) without deadlock.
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

}  // namespace qm::desktop
