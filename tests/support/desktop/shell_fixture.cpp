/*
 * Sends commands through a real dispatcher and turns its callback into a plain return value for
 * the tests. A call wraps the answer in a promise, hands it to the dispatcher and blocks on the
 * matching future, while channel messages collect in the queue the harness shares with the
 * dispatcher.
 */
#include "tests/support/desktop/shell_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "desktop/state/state.hpp"

namespace qm::desktop {
void PrintTo(const Ok& ok, std::ostream* out) { *out << "ok " << ok.json; }
void PrintTo(const CommandError& error, std::ostream* out) { *out << "error " << command_error_text(error); }
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << "refused " << refusal.text; }
}  // namespace qm::desktop

namespace qm::test {

// The pool and queue are set up before the dispatcher that is given them, and go after it on
// destruction.
DispatchHarness::DispatchHarness(desktop::CommandTable table, desktop::CommandEnv env)
    : queue_(std::make_shared<desktop::EventQueue>()),
      pool_(4),
      dispatcher_(std::move(table), std::move(env), pool_, queue_) {}

desktop::Answer DispatchHarness::call(std::string name, desktop::Payload payload) {
  std::promise<desktop::Answer> answered;
  auto answer = answered.get_future();
  dispatcher_.invoke(desktop::Invocation{std::move(name), std::move(payload),
                                         [&answered](desktop::Answer a) { answered.set_value(std::move(a)); }});
  // A generous bound, so that a lost answer fails the test instead of hanging it.
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // Returning here would destroy the promise that the callback still holds by reference, so a
    // late answer would write into a dead frame.
    std::fprintf(stderr, "no answer within 60 s\n");
    std::abort();
  }
  return answer.get();
}

std::vector<desktop::ChannelMessage> DispatchHarness::events() {
  std::vector<desktop::ChannelMessage> out;
  queue_->drain([&](const desktop::ChannelMessage& m) { out.push_back(m); });
  return out;
}

desktop::CommandEnv env_with_data_dir(std::optional<std::filesystem::path> data_dir) {
  desktop::StateOptions options;
  // Each lookup returns a copy, so the folder can be asked for repeatedly.
  options.find_data_dir = [data_dir = std::move(data_dir)] { return data_dir; };
  return desktop::CommandEnv{desktop::AppState::create(std::move(options)), platform::windows_x86_64()};
}

}  // namespace qm::test
