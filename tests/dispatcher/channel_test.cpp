/*
 * Sends messages through QueuedChannels into a shared EventQueue and reads them back with drain,
 * take or take_into, on one thread and on several. Each message carries its channel's id, which
 * lets a test pick one sender's messages out of the mix and check their order. The wake callback
 * fires when an empty queue receives something, so a test must empty the queue before it can
 * expect another wake. Closing drops what waits and refuses later sends. With take_into the reader
 * also hands back its previous batch, whose text buffers are filled again by later sends.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
      // Copies s, because the loop variable changes while the thread runs. Each thread has its own
      // channel, and only the queue is shared.
      threads.emplace_back([queue, s] {
        QueuedChannel channel(ChannelId{static_cast<std::uint32_t>(s)}, queue);
        for (int i = 0; i < per_sender; ++i) ASSERT_TRUE(channel.send(std::to_string(i)));
      });
    }
    // Draining while the senders run must neither lose nor reorder messages.
    while (delivered.size() < std::size_t{senders * per_sender})
      queue->drain([&](const ChannelMessage& m) { delivered.push_back(m); });
  }
  // Holds the number expected next from each channel. A lost, repeated or reordered message makes
  // the text differ from the counter; the order between channels is left open.
  std::map<std::uint32_t, int> next;
  for (const auto& m : delivered) EXPECT_EQ(m.json, std::to_string(next[m.channel.value]++));
  for (int s = 0; s < senders; ++s) EXPECT_EQ(next[static_cast<std::uint32_t>(s)], per_sender);
  EXPECT_EQ(queue->drain([](const ChannelMessage&) {}), 0u);
}

TEST(EventQueue, ABatchGoesInWholeInItsOrderAndWakesOnce) {
  auto queue = std::make_shared<EventQueue>();
  int wakes = 0;
  // A plain int will do: the count is read only after both sending threads' work has been joined.
  queue->set_wake([&] { ++wakes; });
  QueuedChannel logs(ChannelId{2}, queue);
  QueuedChannel other(ChannelId{5}, queue);
  constexpr int per_batch = 1000;
  std::vector<std::vector<std::string>> batches(4);
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < per_batch; ++i) batches[b].push_back(std::to_string(b * per_batch + i));
  {
    // Runs against the batches below, so that single messages have a chance to land between them.
    std::jthread single([&] {
      for (int i = 0; i < per_batch; ++i) ASSERT_TRUE(other.send("single"));
    });
    for (auto& batch : batches) ASSERT_TRUE(logs.send_all(std::move(batch)));
  }
  // An empty batch is accepted and adds nothing, so the total stays at 4 batches and 1000 singles,
  // 5000 messages.
  ASSERT_TRUE(logs.send_all({}));
  const auto taken = queue->take();
  ASSERT_EQ(taken.size(), std::size_t{5 * per_batch});
  // Another sender's messages fall between batches, never inside one.
  std::vector<std::string> batched;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (taken[i].channel.value != 2) continue;
    // A count that is not a multiple of 1000 means a batch is under way, so the message just
    // before must be from channel 2 as well. At least one has been seen by then, so i - 1 is
    // valid.
    if (batched.size() % per_batch != 0) {
      EXPECT_EQ(taken[i - 1].channel.value, 2u) << i;
    }
    batched.push_back(taken[i].json);
  }
  for (int i = 0; i < 4 * per_batch; ++i) EXPECT_EQ(batched[i], std::to_string(i));
  // Nothing was taken until every send was done, so the queue went from empty to waiting only
  // once.
  EXPECT_EQ(wakes, 1);
  queue->close();
  EXPECT_FALSE(logs.send_all({"late"}));
  EXPECT_TRUE(queue->take().empty());
}

TEST(EventQueue, TakenTextsGoRoundWithoutLosingReorderingOrKeepingOldBytes) {
  auto queue = std::make_shared<EventQueue>();
  QueuedChannel logs(ChannelId{3}, queue);
  QueuedChannel other(ChannelId{7}, queue);
  constexpr std::size_t batches = 200;
  constexpr std::size_t per_batch = 50;
  // Long and short texts by turns, so that a short one is written where a long one was.
  const auto text = [](std::size_t n) { return n % 2 == 0 ? std::to_string(n) : std::string(40, 'x') + std::to_string(n); };
  std::vector<ChannelMessage> taken;
  std::vector<std::string> seen;
  std::size_t singles = 0;
  {
    std::jthread sender([&] {
      for (std::size_t b = 0; b < batches; ++b) {
        ASSERT_TRUE(logs.send_written(per_batch, [&](std::size_t i, std::string& json) {
          // The string may have held an earlier message, so it must arrive cleared. The writer
          // appends instead of assigning, so leftover bytes would show up in the text.
          EXPECT_TRUE(json.empty());
          json += text(b * per_batch + i);
        }));
        // True for b = 0, 10, up to 190, which gives 20 singles in 200 batches.
        if (b % 10 == 0) {
          ASSERT_TRUE(other.send("single"));
        }
      }
    });
    // Taking while the sender writes must neither lose nor reorder messages, nor leave a given-back
    // text's old bytes in a new message.
    while (seen.size() < batches * per_batch) {
      // Also gives back the texts of the previous round, so whatever is to be kept must be copied
      // out of taken before the next call, as seen does.
      queue->take_into(taken);
      for (const auto& m : taken) {
        if (m.channel.value == 3) seen.push_back(m.json);
        if (m.channel.value != 7) continue;
        EXPECT_EQ(m.json, "single");
        ++singles;
      }
    }
  }
  for (std::size_t n = 0; n < seen.size(); ++n) EXPECT_EQ(seen[n], text(n)) << n;
  // The last single went in before the last batch, so everything has been taken.
  EXPECT_EQ(singles, batches / 10);
  queue->take_into(taken);
  EXPECT_TRUE(taken.empty());
}

TEST(EventQueue, WritesABatchIntoTheTextsTakenBeforeAndRefusesOnceClosed) {
  auto queue = std::make_shared<EventQueue>();
  QueuedChannel channel(ChannelId{1}, queue);
  const std::string long_text(200, 'a');  // beyond the texts' own room, so each has its own buffer
  ASSERT_TRUE(channel.send_all({long_text, long_text, long_text}));
  std::vector<ChannelMessage> batch;
  queue->take_into(batch);
  ASSERT_EQ(batch.size(), 3u);
  std::vector<const char*> buffers;
  // Noted while the batch still owns the texts; later they are only compared as addresses.
  for (const auto& m : batch) buffers.push_back(m.json.data());
  queue->take_into(batch);  // gives the three back; nothing waits
  EXPECT_TRUE(batch.empty());
  ASSERT_TRUE(channel.send_written(2, [](std::size_t i, std::string& json) { json = "b" + std::to_string(i); }));
  queue->take_into(batch);
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0], (ChannelMessage{ChannelId{1}, "b0"}));
  EXPECT_EQ(batch[1], (ChannelMessage{ChannelId{1}, "b1"}));
  // "b0" would fit into a string's own room, so finding one of the old addresses shows that a
  // returned buffer was reused.
  for (const auto& m : batch) EXPECT_NE(std::ranges::find(buffers, m.json.data()), buffers.end()) << m.json;

  // With a count of zero the writer is not called, yet the send succeeds.
  ASSERT_TRUE(channel.send_written(0, [](std::size_t, std::string&) { ADD_FAILURE() << "nothing to write"; }));
  queue->close();
  EXPECT_FALSE(channel.send_written(1, [](std::size_t, std::string& json) { json = "late"; }));
  // Once closed, even an empty batch is refused, unlike on the open queue above.
  EXPECT_FALSE(channel.send_written(0, [](std::size_t, std::string&) {}));
  queue->take_into(batch);
  EXPECT_TRUE(batch.empty());
}

TEST(EventQueue, GameEventsGoOutAsTheirJson) {
  auto queue = std::make_shared<EventQueue>();
  QueuedChannel channel(ChannelId{4}, queue);
  // A typed event takes the same path as plain text and arrives as one message on its channel.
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
  // Zero although "a" was accepted: closing discarded it.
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
  // Only "a" found the queue empty; "b" joined a message already waiting, so it caused no second
  // wake.
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue->drain([](const ChannelMessage&) {}), 2u);
  ASSERT_TRUE(channel.send("c"));
  EXPECT_EQ(wakes, 2);

  queue->drain([](const ChannelMessage&) {});
  // The queue was emptied just before, so "d" would have caused a wake; the unchanged count is due
  // to the removed callback.
  queue->set_wake(nullptr);
  ASSERT_TRUE(channel.send("d"));
  EXPECT_EQ(wakes, 2);
  queue->drain([](const ChannelMessage&) {});
  // Set on an emptied queue, so the refused "e" is the only thing that could raise the count, and
  // it does not.
  queue->set_wake([&] { ++wakes; });
  queue->close();
  EXPECT_FALSE(channel.send("e"));
  EXPECT_EQ(wakes, 2);
}

}  // namespace
