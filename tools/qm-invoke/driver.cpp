#include "tools/qm-invoke/driver.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/json/value.hpp"
#include "desktop/commands/table.hpp"
#include "desktop/commands/app/update.hpp"
#include "desktop/state/state.hpp"
#include "platform/system.hpp"

namespace qm::tools {

namespace {

// Woken by the event queue when messages come to wait and by the call's answer.
class Wakeup {
 public:
  void wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    woken_up_.notify_one();
  }
  void answer(desktop::Answer answer) {
    {
      std::lock_guard lock(mutex_);
      answer_ = std::move(answer);
      woken_ = true;
    }
    woken_up_.notify_one();
  }
  // Waits for the next wake; the answer once it has come.
  std::optional<desktop::Answer> wait() {
    std::unique_lock lock(mutex_);
    woken_up_.wait(lock, [this] { return woken_; });
    woken_ = false;
    return std::exchange(answer_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_up_;
  bool woken_ = false;
  std::optional<desktop::Answer> answer_;
};

// The driver ends nothing: the answer is still to be printed.
class DriverControl final : public desktop::AppControl {
 public:
  void end_process(int code) override { fmt::print(stderr, "qm-invoke: the launcher would end with {}\n", code); }
  void exit(int code) override { fmt::print(stderr, "qm-invoke: the launcher would exit with {}\n", code); }
  void restart() override { fmt::print(stderr, "qm-invoke: the launcher would restart\n"); }
};

// A portable self-update swaps the running executable; the driver's own file is never replaced.
std::shared_ptr<const desktop::SelfUpdateSetup> driver_update_setup(const desktop::ServiceOverrides& services) {
  auto setup = desktop::default_self_update_setup(std::string(driver_package_version),
                                                  std::make_shared<DriverControl>());
  setup.updater.endpoint = services.update_endpoint;
  setup.executable_path = []() -> std::expected<std::filesystem::path, std::error_code> {
    return std::unexpected(std::make_error_code(std::errc::operation_not_supported));
  };
  return std::make_shared<const desktop::SelfUpdateSetup>(std::move(setup));
}

std::shared_ptr<desktop::AppState> driver_state(const DriverSetup& setup) {
  desktop::StateOptions options;
  if (setup.data_dir) options.find_data_dir = [dir = *setup.data_dir] { return std::optional(dir); };
  options.services = setup.services.services;
  return desktop::AppState::create(std::move(options));
}

bool takes_events(const desktop::CommandTable& table, std::string_view command) {
  const desktop::Command* found = table.find(command);
  return found != nullptr && found->takes_events;
}

}  // namespace

std::string with_event_channel(std::string args_json) {
  const auto parsed = json::read_value(args_json, json::KeyOrder::document);
  if (!parsed) return args_json;
  const auto* object = parsed->get<json::Object>();
  if (object == nullptr || object->find("onEvent") != nullptr) return args_json;
  // Spliced into the text, so that the rest reaches the dispatcher byte for byte.
  const auto open = args_json.find('{');
  args_json.insert(open + 1, fmt::format(R"("onEvent":{}{})", driver_channel, object->empty() ? "" : ","));
  return args_json;
}

desktop::Answer invoke_once(const DriverSetup& setup, std::string command, desktop::Payload payload,
                            const EventPrinter& on_event) {
  auto state = driver_state(setup);
  auto table = desktop::build_command_table(state, std::string(driver_package_version),
                                            driver_update_setup(setup.services));
  if (auto* json = std::get_if<desktop::JsonPayload>(&payload); json && takes_events(table, command)) {
    json->text = with_event_channel(std::move(json->text));
  }

  auto events = std::make_shared<desktop::EventQueue>();
  desktop::TaskPool pool(desktop::TaskPool::default_workers());
  desktop::Dispatcher dispatcher(std::move(table), desktop::CommandEnv{state, platform::current_platform()},
                                 pool, events);
  // The queue and the answer both wake the driver, which prints what waits as soon as it waits.
  auto wakeup = std::make_shared<Wakeup>();
  events->set_wake([wakeup] { wakeup->wake(); });
  dispatcher.invoke(desktop::Invocation{std::move(command), std::move(payload), [wakeup](desktop::Answer a) {
                                          wakeup->answer(std::move(a));
                                        }});
  std::optional<desktop::Answer> answer;
  std::vector<desktop::ChannelMessage> messages;  // each drain gives the last one's texts back
  while (!answer) {
    answer = wakeup->wait();
    // A call's events are all queued before its answer, so this takes the last of them too.
    events->take_into(messages);
    if (!messages.empty()) on_event(messages);
  }
  events->set_wake(nullptr);
  return *std::move(answer);
}

}  // namespace qm::tools
