#include "desktop/dispatcher/channel.hpp"

#include <algorithm>
#include <iterator>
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
  return push_written(channel, messages.size(),
                      [&messages](std::size_t i, std::string& json) { json = std::move(messages[i]); });
}

bool EventQueue::push_written(ChannelId channel, std::size_t count, const core::EventChannel::WriteMessage& write) {
  std::vector<ChannelMessage> written;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || count == 0) return !closed_;
    written.swap(spare_);
  }
  written.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    written[i].channel = channel;
    written[i].json.clear();
    write(i, written[i].json);
  }
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  if (!queue_.empty()) {
    // Room for the batch at once, still growing by doubling when batches pile up.
    if (const auto needed = queue_.size() + count; needed > queue_.capacity())
      queue_.reserve(std::max(needed, 2 * queue_.capacity()));
    std::ranges::move(written, std::back_inserter(queue_));
    return true;
  }
  queue_.swap(written);
  // The queue's emptied vector keeps its room for the next batch.
  if (spare_.empty()) spare_.swap(written);
  if (wake_) wake_();
  return true;
}

std::vector<ChannelMessage> EventQueue::take() {
  std::vector<ChannelMessage> taken;
  take_into(taken);
  return taken;
}

void EventQueue::take_into(std::vector<ChannelMessage>& batch) {
  std::lock_guard lock(mutex_);
  // Of two batches given back, the larger is kept; the other's texts go.
  if (batch.size() > spare_.size()) spare_.swap(batch);
  batch.clear();
  batch.swap(queue_);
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
  spare_.clear();
}

QueuedChannel::QueuedChannel(ChannelId id, std::shared_ptr<EventQueue> queue)
    : id_(id), queue_(std::move(queue)) {}

bool QueuedChannel::send(std::string json) {
  return queue_->push(ChannelMessage{id_, std::move(json)});
}

bool QueuedChannel::send_all(std::vector<std::string> messages) {
  return queue_->push_all(id_, std::move(messages));
}

bool QueuedChannel::send_written(std::size_t count, const WriteMessage& write) {
  return queue_->push_written(id_, count, write);
}

}  // namespace qm::desktop
