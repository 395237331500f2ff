#include "tools/qm-invoke/driver.hpp"

#include <chrono>
#include <future>
#include <memory>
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

// How often the queue is drained while the command runs, so events appear as they happen.
constexpr auto drain_interval = std::chrono::milliseconds(20);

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
  std::promise<desktop::Answer> answered;
  auto answer = answered.get_future();
  dispatcher.invoke(desktop::Invocation{std::move(command), std::move(payload),
                                        [&answered](desktop::Answer a) { answered.set_value(std::move(a)); }});
  while (answer.wait_for(drain_interval) != std::future_status::ready) events->drain(on_event);
  // A call's events are all queued before its answer.
  events->drain(on_event);
  return answer.get();
}

}  // namespace qm::tools
