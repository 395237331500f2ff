/*
 * Checks how install progress becomes JSON text, how that text is handed to a channel, and how the
 * reporter thins out file reports. The reporter remembers the file count of its last event and
 * sends again at the last item or after a gain of about one percent. That count lives on between
 * stages and moves even when the channel refuses, so the tests set it directly or carry it from
 * one run to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events.hpp"
#include "core/install/reporter.hpp"
#include "tests/support/recording_channel.hpp"

namespace {

using namespace qm::core;

using qm::test::RecordingChannel;

TEST(GameEventJson, WritesEachInstallStageCompactInFieldOrder) {
  EXPECT_EQ(game_event_json(game_event::Install{stage::Files{3, 1, 30, 10}}),
            R"({"event":"install","data":{"stage":"files","total_files":3,"done_files":1,)"
            R"("total_bytes":30,"done_bytes":10}})");
  // The total is the largest unsigned 64-bit value; it must be written digit for digit, which a
  // detour through a double would not manage.
  EXPECT_EQ(game_event_json(game_event::Install{stage::Java{4194304, 18446744073709551615u}}),
            R"({"event":"install","data":{"stage":"java","done":4194304,)"
            R"("total":18446744073709551615}})");
  EXPECT_EQ(game_event_json(game_event::Install{stage::Processors{0, 7}}),
            R"({"event":"install","data":{"stage":"processors","done":0,"total":7}})");
}

TEST(SendGameEvent, HandsTheTextToTheChannelAndReportsRefusal) {
  RecordingChannel open;
  EXPECT_TRUE(send_game_event(open, game_event::Install{stage::Processors{1, 2}}));
  ASSERT_EQ(open.messages.size(), 1u);
  EXPECT_EQ(open.messages[0], R"({"event":"install","data":{"stage":"processors","done":1,"total":2}})");

  // A channel built with false refuses delivery, and the caller learns of it from the return
  // value.
  RecordingChannel closed(false);
  EXPECT_FALSE(send_game_event(closed, game_event::Install{stage::Processors{1, 2}}));
}

TEST(InstallReporter, FilesRuleSendsOnTheLastItemOrAfterOnePercent) {
  struct Case {
    std::uint64_t total_files;
    std::uint64_t last_before;
    std::uint64_t done;
    bool sends;
    std::uint64_t last_after;
  };
  const Case cases[] = {
      {3, 0, 1, true, 1},        // fewer than 100 items: every item
      {250, 0, 1, false, 0},     // step is 250 / 100 = 2
      {250, 0, 2, true, 2},
      {250, 2, 3, false, 2},
      {250, 2, 5, true, 5},      // a jump past the step
      {250, 248, 249, false, 248},
      {250, 248, 250, true, 250},  // the last item always
      {10, 40, 5, false, 40},    // a count left high by an earlier stage holds events back
      {10, 40, 10, true, 10},    // ... until that stage's last item
  };
  for (const auto& c : cases) {
    RecordingChannel channel;
    // The second member presets the count of the last event, so each row tests one decision
    // without replaying the calls that led to it.
    InstallReporter reporter{channel, c.last_before};
    reporter.on_file_done({.done_files = c.done, .total_files = c.total_files,
                           .done_bytes = c.done * 10, .total_bytes = c.total_files * 10});
    EXPECT_EQ(channel.messages.size(), c.sends ? 1u : 0u)
        << c.total_files << " " << c.last_before << " " << c.done;
    // The stored count moves to the new one when an event is sent and stays put otherwise, so
    // small gains add up: from 2, a report of 3 is held back and one of 4 would be sent.
    EXPECT_EQ(reporter.last_files, c.last_after)
        << c.total_files << " " << c.last_before << " " << c.done;
  }
}

TEST(InstallReporter, SendsTheCountsItWasGiven) {
  RecordingChannel channel;
  InstallReporter reporter{channel};
  reporter.on_file_done({.done_files = 1, .total_files = 3, .done_bytes = 10, .total_bytes = 30});
  ASSERT_EQ(channel.messages.size(), 1u);
  EXPECT_EQ(channel.messages[0],
            R"({"event":"install","data":{"stage":"files","total_files":3,"done_files":1,)"
            R"("total_bytes":30,"done_bytes":10}})");
}

TEST(InstallReporter, CounterCarriesAcrossStagesAndRefusedDeliveries) {
  RecordingChannel channel(false);
  InstallReporter reporter{channel};
  for (std::uint64_t done = 1; done <= 250; ++done) {
    reporter.on_file_done({.done_files = done, .total_files = 250});
  }
  // The step is 2, so the even counts from 2 to 250 are sent, 125 in all. The channel records
  // refused messages too, and a refusal does not lead to a repeat.
  EXPECT_EQ(channel.messages.size(), 125u);
  EXPECT_EQ(reporter.last_files, 250u);

  // Only the messages are cleared; the reporter still holds 250. Counts 1 to 9 lie below it and
  // are held back, and 10 goes out as the last item.
  channel.messages.clear();
  for (std::uint64_t done = 1; done <= 10; ++done) {
    reporter.on_file_done({.done_files = done, .total_files = 10});
  }
  ASSERT_EQ(channel.messages.size(), 1u);
  EXPECT_NE(channel.messages[0].find(R"("done_files":10,)"), std::string::npos);
}

}  // namespace
