#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/events.hpp"
#include "desktop/dispatcher/channel.hpp"

using qm::desktop::ChannelId;
using qm::desktop::ChannelMessage;
using qm::desktop::EventQueue;
using qm::desktop::QueuedChannel;

namespace {

TEST(EventQueue, KeepsEachSendersOrderAcrossChannelsAndThreads) {
  auto queue = std::make_shared<EventQueue>();
  constexpr int senders = 6;
  constexpr int per_sender = 500;
  std::vector<ChannelMessage> delivered;
  {
    std::vector<std::jthread> threads;
    for (int s = 0; s < senders; ++s) {
      threads.emplace_back([queue, s] {
        QueuedChannel channel(ChannelId{static_cast<std::uint32_t>(s)}, queue);
        for (int i = 0; i < per_sender; ++i) ASSERT_TRUE(channel.send(std::to_string(i)));
      });
    }
    // Draining while the senders run must neither lose nor reorder messages.
    while (delivered.size() < std::size_t{senders * per_sender})
      queue->drain([&](const ChannelMessage& m) { delivered.push_back(m); });
  }
  std::map<std::uint32_t, int> next;
  for (const auto& m : delivered) EXPECT_EQ(m.json, std::to_string(next[m.channel.value]++));
  for (int s = 0; s < senders; ++s) EXPECT_EQ(next[static_cast<std::uint32_t>(s)], per_sender);
  EXPECT_EQ(queue->drain([](const ChannelMessage&) {}), 0u);
}

TEST(EventQueue, ABatchGoesInWholeInItsOrderAndWakesOnce) {
  auto queue = std::make_shared<EventQueue>();
  int wakes = 0;
  queue->set_wake([&] { ++wakes; });
  QueuedChannel logs(ChannelId{2}, queue);
  QueuedChannel other(ChannelId{5}, queue);
  constexpr int per_batch = 1000;
  std::vector<std::vector<std::string>> batches(4);
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < per_batch; ++i) batches[b].push_back(std::to_string(b * per_batch + i));
  {
    std::jthread single([&] {
      for (int i = 0; i < per_batch; ++i) ASSERT_TRUE(other.send("single"));
    });
    for (auto& batch : batches) ASSERT_TRUE(logs.send_all(std::move(batch)));
  }
  ASSERT_TRUE(logs.send_all({}));
  const auto taken = queue->take();
  ASSERT_EQ(taken.size(), std::size_t{5 * per_batch});
  // Another sender's messages fall between batches, never inside one.
  std::vector<std::string> batched;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (taken[i].channel.value != 2) continue;
    if (batched.size() % per_batch != 0) {
      EXPECT_EQ(taken[i - 1].channel.value, 2u) << i;
    }
    batched.push_back(taken[i].json);
  }
  for (int i = 0; i < 4 * per_batch; ++i) EXPECT_EQ(batched[i], std::to_string(i));
  EXPECT_EQ(wakes, 1);
  queue->close();
  EXPECT_FALSE(logs.send_all({"late"}));
  EXPECT_TRUE(queue->take().empty());
}

TEST(EventQueue, GameEventsGoOutAsTheirJson) {
  auto queue = std::make_shared<EventQueue>();
  QueuedChannel channel(ChannelId{4}, queue);
  ASSERT_TRUE(qm::core::send_game_event(channel, qm::core::game_event::Started{}));
  std::vector<ChannelMessage> delivered;
  queue->drain([&](const ChannelMessage& m) { delivered.push_back(m); });
  EXPECT_EQ(delivered, (std::vector<ChannelMessage>{{ChannelId{4}, R"({"event":"started"})"}}));
}

TEST(EventQueue, AClosedQueueRefusesAndDropsWhatWaited) {
  auto queue = std::make_shared<EventQueue>();
  QueuedChannel channel(ChannelId{1}, queue);
  ASSERT_TRUE(channel.send("a"));
  queue->close();
  EXPECT_FALSE(channel.send("b"));
  EXPECT_EQ(queue->drain([](const ChannelMessage&) {}), 0u);
}

TEST(EventQueue, WakesItsReaderOncePerEmptyToWaitingAndNotAfterTheWakeIsReplaced) {
  auto queue = std::make_shared<EventQueue>();
  QueuedChannel channel(ChannelId{1}, queue);
  ASSERT_TRUE(channel.send("unwoken"));  // no wake set: nothing to call
  queue->drain([](const ChannelMessage&) {});
  int wakes = 0;
  queue->set_wake([&] { ++wakes; });
  ASSERT_TRUE(channel.send("a"));
  ASSERT_TRUE(channel.send("b"));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue->drain([](const ChannelMessage&) {}), 2u);
  ASSERT_TRUE(channel.send("c"));
  EXPECT_EQ(wakes, 2);

  queue->drain([](const ChannelMessage&) {});
  queue->set_wake(nullptr);
  ASSERT_TRUE(channel.send("d"));
  EXPECT_EQ(wakes, 2);
  queue->drain([](const ChannelMessage&) {});
  queue->set_wake([&] { ++wakes; });
  queue->close();
  EXPECT_FALSE(channel.send("e"));
  EXPECT_EQ(wakes, 2);
}

}  // namespace
