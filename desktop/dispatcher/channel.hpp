#pragma once
// "onEvent" channels: workers queue each message in one FIFO shared by all channels, and one thread
// (the shell's) drains it, so the page sees messages in the order they were sent, across channels.
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/events.hpp"

namespace qm::desktop {

// The number by which the page names a channel it created, the "onEvent" value of a payload.
struct ChannelId {
  std::uint32_t value = 0;
  friend auto operator<=>(ChannelId, ChannelId) = default;
};

struct ChannelMessage {
  ChannelId channel;
  std::string json;  // {"event", "data"} as the command wrote it

  bool operator==(const ChannelMessage&) const = default;
};

class EventQueue {
 public:
  using Deliver = std::function<void(const ChannelMessage&)>;
  // Asks the draining thread to drain; called with the queue locked.
  using Wake = std::function<void()>;

  // Called by each push that finds the queue empty, so once per wait; none: the reader drains on
  // its own schedule. Once this returns, the wake it replaced is never called again.
  void set_wake(Wake wake);

  // Safe from any thread; false once the queue is closed (the page has gone).
  bool push(ChannelMessage message);
  // As push for each message in turn, under one lock, so that no other sender's come between.
  bool push_all(ChannelId channel, std::vector<std::string> messages);
  // As push_all for `count` messages that `write` writes, outside the lock, into the texts of
  // messages given back to take_into (each emptied first), or into new ones when none wait.
  bool push_written(ChannelId channel, std::size_t count, const core::EventChannel::WriteMessage& write);
  // Every message queued so far, oldest first; messages pushed meanwhile wait for the next take.
  std::vector<ChannelMessage> take();
  // As take, into `batch`, whose messages go back for push_written to write in: a reader that
  // takes again and again and a sender that writes hand the same texts round without allocating.
  void take_into(std::vector<ChannelMessage>& batch);
  // Hands every message queued so far to `deliver`, oldest first, on the calling thread; returns
  // how many. Messages pushed meanwhile wait for the next drain.
  std::size_t drain(const Deliver& deliver);
  // Refuses further messages and drops those not yet delivered.
  void close();

 private:
  std::mutex mutex_;
  std::vector<ChannelMessage> queue_;
  std::vector<ChannelMessage> spare_;  // taken back by take_into, for push_written's next batch
  Wake wake_;
  bool closed_ = false;
};

class QueuedChannel final : public core::EventChannel {
 public:
  QueuedChannel(ChannelId id, std::shared_ptr<EventQueue> queue);

  bool send(std::string json) override;
  bool send_all(std::vector<std::string> messages) override;
  bool send_written(std::size_t count, const WriteMessage& write) override;
  ChannelId id() const { return id_; }

 private:
  ChannelId id_;
  std::shared_ptr<EventQueue> queue_;
};

}  // namespace qm::desktop
