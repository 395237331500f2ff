/*
 * Floods one dispatcher from eight threads with a fixed mix of calls and checks that every call is
 * answered once, with the right kind of answer. The mix covers successes, command errors and
 * refusals. Answers are recorded by call id from whichever thread delivers them, and are read only
 * after the callers have joined and the pool has stopped. The events left in the queue are then
 * counted against the calls that send them.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/dispatcher/dispatcher.hpp"
#include "tests/dispatcher/test_commands.hpp"

using qm::desktop::Answer;
using qm::desktop::JsonPayload;

namespace {

// One kind of call, what it sends and which answer it must get.
struct Scenario {
  std::string name;
  qm::desktop::Payload payload;
  std::size_t answer_index;  // Ok 0, CommandError 1, Refusal 2
};

// Names are matched by case, so Offline_uuid is refused while offline_uuid runs. The nickname "no"
// is readable but rejected by the command, hence an error and not a refusal.
std::vector<Scenario> scenarios() {
  return {
      {"offline_uuid", JsonPayload{R"({"nickname":"Notch"})"}, 0},
      {"offline_uuid", JsonPayload{R"({"nickname":"no"})"}, 1},
      {"offline_uuid", qm::desktop::BytesPayload{"x"}, 2},
      {"Offline_uuid", JsonPayload{"{}"}, 2},
      {"echo_memory", JsonPayload{R"({"memoryMb":4096})"}, 0},
      {"echo_memory", JsonPayload{R"({"memoryMb":"lots"})"}, 2},
      {"refuse", JsonPayload{"{}"}, 1},
      {"explode", JsonPayload{"{}"}, 1},
      {"count_up", JsonPayload{R"({"label":"z","onEvent":1})"}, 0},
  };
}

TEST(DispatcherConcurrency, EveryOneOfAThousandCallsFromEightThreadsGetsExactlyOneAnswer) {
  constexpr std::size_t threads = 8;
  constexpr std::size_t per_thread = 125;
  constexpr std::size_t calls = threads * per_thread;
  const auto kinds = scenarios();

  std::array<std::atomic<int>, calls> answers{};
  std::vector<std::optional<std::size_t>> got(calls);
  std::mutex got_mutex;
  // Lives outside the block so that it can be drained after the pool is gone.
  auto queue = std::make_shared<qm::desktop::EventQueue>();
  {
    qm::desktop::TaskPool pool(4);
    qm::desktop::Dispatcher dispatcher(qm::test::table_with_test_commands(),
                                       qm::desktop::CommandEnv{nullptr, qm::platform::linux_x86_64()},
                                       pool, queue);
    std::vector<std::jthread> callers;
    for (std::size_t t = 0; t < threads; ++t) {
      callers.emplace_back([&, t] {
        for (std::size_t i = 0; i < per_thread; ++i) {
          // Gives each call its own id: thread 7 at i = 124 gets 7 * 125 + 124 = 999, the last
          // slot.
          const std::size_t id = t * per_thread + i;
          const auto& scenario = kinds[id % kinds.size()];
          // The id is captured by value because a pool task may answer after this iteration has
          // ended.
          dispatcher.invoke(qm::desktop::Invocation{scenario.name, scenario.payload, [&, id](Answer a) {
                                                      answers[id].fetch_add(1);
                                                      std::lock_guard lock(got_mutex);
                                                      got[id] = a.index();
                                                    }});
        }
      });
    }
    // Destroying the jthreads joins them, so no thread still uses the dispatcher when it goes.
    callers.clear();
    // The pool runs every queued task before it stops.
  }
  std::size_t count_up_calls = 0;
  for (std::size_t id = 0; id < calls; ++id) {
    ASSERT_EQ(answers[id].load(), 1) << "call " << id;
    EXPECT_EQ(got[id], kinds[id % kinds.size()].answer_index) << "call " << id;
    if (kinds[id % kinds.size()].name == "count_up") ++count_up_calls;
  }
  const std::size_t events = queue->drain([](const qm::desktop::ChannelMessage&) {});
  // With 1000 calls over 9 scenarios, count_up sits at ids 8, 17 and so on up to 998, which is 111
  // calls and 333 events.
  EXPECT_EQ(events, 3 * count_up_calls);
}

}  // namespace
