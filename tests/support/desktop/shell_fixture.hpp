#pragma once
// A dispatcher with its own worker pool and event queue, and calls that wait for their one answer.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/dispatcher/dispatcher.hpp"

namespace qm::desktop {
// Readable failures in test output.
void PrintTo(const Ok& ok, std::ostream* out);
void PrintTo(const CommandError& error, std::ostream* out);
void PrintTo(const Refusal& refusal, std::ostream* out);
}  // namespace qm::desktop

namespace qm::test {

class DispatchHarness {
 public:
  explicit DispatchHarness(desktop::CommandTable table = desktop::built_commands(),
                           desktop::CommandEnv env = {});

  // Hands the call to the dispatcher the way the shell does and waits for its answer.
  desktop::Answer call(std::string name, desktop::Payload payload);
  desktop::Answer call(std::string name, std::string json) {
    return call(std::move(name), desktop::Payload{desktop::JsonPayload{std::move(json)}});
  }
  // Every channel message queued so far, in order.
  std::vector<desktop::ChannelMessage> events();

  desktop::Dispatcher& dispatcher() { return dispatcher_; }
  desktop::TaskPool& pool() { return pool_; }

 private:
  std::shared_ptr<desktop::EventQueue> queue_;
  desktop::TaskPool pool_;
  desktop::Dispatcher dispatcher_;
};

desktop::CommandEnv env_with_data_dir(std::optional<std::filesystem::path> data_dir);

}  // namespace qm::test
