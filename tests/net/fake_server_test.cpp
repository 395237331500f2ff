// The fake server itself: the download tests rely on its counts and scripted answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/net/http.hpp"
#include "tests/net/requests.hpp"
#include "tests/net/server_fixture.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

using FakeServerTest = ServerTest;

// Drives the fake server through the real client and checks what the server reports: requests in
// flight, their peak, the answers given in turn and the recorded requests. Timing is controlled by
// handlers that wait on state shared with the test, with time limits so that a fault ends in a
// failed check and not in a hang. The locals that a handler captures by reference have to outlive
// the requests that use it.
TEST_F(FakeServerTest, CountsRequestsInFlightUntilTheirBodyIsOut) {
  // Every request waits until four are there at once (or ten seconds pass).
  std::mutex mutex;
  // Handlers run at the same time on the server's side, so `arrived` is touched only under the
  // mutex, and this wakes the ones that came early.
  std::condition_variable all_here;
  int arrived = 0;
  server.answer_with("/gate", [&](const RecordedRequest&) {
    std::unique_lock lock(mutex);
    ++arrived;
    all_here.notify_all();
    // Waiting releases the mutex, which lets the other handlers in to raise the count. A server
    // that took one request at a time would sit out the ten seconds for each of the first three
    // and never reach a peak of 4.
    all_here.wait_for(lock, 10s, [&] { return arrived >= 4; });
    return Answer::with_body(200, std::string(100'000, 'g'));
  });

  std::vector<std::jthread> clients;
  for (int i = 0; i < 4; ++i) clients.emplace_back([&] { (void)client.send(get(server.url("/gate"))); });
  // Destroying a jthread joins it, so the four requests are over before the next part; otherwise
  // they could show up in the count taken during the body.
  clients.clear();
  // The last piece of this body is made only once the client holds the first.
  std::atomic<bool> first_piece_seen{false};
  server.answer("/body", Answer::generated(200'000, [&](std::uint64_t offset, std::span<char> out) {
    // The piece at offset 0 goes out at once; later ones wait for the client, for at most 10,000
    // steps of about 1 ms. This keeps the answer unfinished while the sink reads the count.
    for (int i = 0; offset > 0 && !first_piece_seen && i < 10'000; ++i) std::this_thread::sleep_for(1ms);
    std::ranges::fill(out, 'b');
  }));
  std::size_t during_body = 0;
  auto streamed = client.stream(get(server.url("/body")),
                                net::BodySink{{}, [&](std::span<const char>) {
                                                // Taken on the first chunk only, while the rest of
                                                // the body is held back, so the request must still
                                                // count as in flight.
                                                if (!first_piece_seen) during_body = server.in_flight();
                                                first_piece_seen = true;
                                                return true;
                                              }});

  ASSERT_TRUE(streamed.has_value());
  // The peak covers the server's whole life, so it still holds the 4 from the gate after the
  // single request for /body.
  EXPECT_EQ(server.peak_in_flight(), 4u);
  EXPECT_EQ(during_body, 1u);
  EXPECT_EQ(server.in_flight(), 0u);
}

TEST_F(FakeServerTest, AnswersInTurnThenRepeatsTheLast) {
  server.answer_in_turn("/t", {Answer::with_body(503, "first"), Answer::with_body(200, "second")});
  std::vector<int> statuses;
  // Three requests meet two scripted answers, so the third shows the repeat. value() throws if a
  // request fails, which ends the test.
  for (int i = 0; i < 3; ++i) statuses.push_back(client.send(get(server.url("/t"))).value().status);
  EXPECT_THAT(statuses, testing::ElementsAre(503, 200, 200));
}

TEST_F(FakeServerTest, UnscriptedPathIsNotFoundAndStillRecorded) {
  auto response = client.send(request("DELETE", server.url("/nothing?q=1"), {{"X-Test", "1"}}));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 404);
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "DELETE");
  EXPECT_EQ(seen[0].path, "/nothing");
  EXPECT_EQ(seen[0].query, "q=1");
  // Sent as X-Test and looked up as x-test: names match without regard to case.
  EXPECT_EQ(seen[0].header("x-test"), "1");
  // The client sent no such header, so the recorded request must not show one.
  EXPECT_EQ(seen[0].header("REMOTE_ADDR"), std::nullopt);
}

TEST_F(FakeServerTest, StalledAnswerEndsWithTheServer) {
  // Held by pointer so that the test can end this server while a request to it is still open.
  auto stalled = std::make_unique<FakeHttpServer>();
  Answer slow = Answer::with_body(200, "late");
  slow.stall = 60s;
  stalled->answer("/slow", slow);
  std::jthread waiting([&] { (void)client.send(get(stalled->url("/slow"))); });
  while (stalled->in_flight() == 0) std::this_thread::sleep_for(1ms);

  auto started = std::chrono::steady_clock::now();
  // Runs only once the request is in flight, so the destructor meets a stalled answer and has to
  // cut it short. The client's thread is joined later, at the end of the test.
  stalled.reset();

  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);  // generous: the stall is 60 s
}

TEST_F(FakeServerTest, RefusingPortRefuses) {
  RefusingPort refusing;
  auto response = client.send(get(refusing.base_url() + "/"));
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().is_connect());
}

}  // namespace
}  // namespace qm::test
