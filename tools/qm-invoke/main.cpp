// The developer driver: builds the application's state as the launcher does and calls one command
// through the same dispatcher, printing each channel message as "event <json>" and then the answer
// as "ok <json>" (exit 0), "error <json>" (exit 1) or "refused <text>" (exit 2). Log events go to
// standard error; a command line or file it cannot use ends it with exit 64.
#include <cstdio>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/fs.hpp"
#include "core/log/log.hpp"
#include "desktop/services.hpp"
#include "desktop/updater/updater.hpp"
#include "tools/qm-invoke/driver.hpp"
#include "tools/qm-invoke/options.hpp"
#include "desktop/services_file.hpp"
#include "platform/arguments.hpp"
#include "platform/utf8_path.hpp"

namespace {

using namespace qm;

constexpr int usage_exit = 64;

// Standard output carries only the driver's own lines.
class StderrSink final : public log::Sink {
 public:
  void write(const log::Record& record) override {
    fmt::print(stderr, "{} {}: {}\n", log::level_name(record.level), record.target, log::format_message(record));
  }
};

int stop(std::string_view why) {
  fmt::print(stderr, "qm-invoke: {}\n{}\n", why, tools::usage);
  return usage_exit;
}

void print_line(std::string_view kind, std::string_view text) {
  fmt::print("{} {}\n", kind, text);
  std::fflush(stdout);
}

std::expected<desktop::Payload, std::string> payload_of(const tools::InvokeOptions& options) {
  if (!options.bytes_file) return desktop::Payload{desktop::JsonPayload{options.args_json}};
  auto bytes = core::read_file_if_exists(*options.bytes_file);
  if (!bytes) return std::unexpected(bytes.error().message());
  if (!*bytes) return std::unexpected(fmt::format("no file at {}", platform::path_utf8(*options.bytes_file)));
  return desktop::Payload{desktop::BytesPayload{std::move(**bytes)}};
}

int print_answer(const desktop::Answer& answer) {
  if (const auto* ok = std::get_if<desktop::Ok>(&answer)) {
    print_line("ok", ok->json);
    return 0;
  }
  if (const auto* error = std::get_if<desktop::CommandError>(&answer)) {
    print_line("error", desktop::command_error_text(*error));
    return 1;
  }
  print_line("refused", std::get<desktop::Refusal>(answer).text);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = platform::utf8_arguments(argc, argv);
  const std::vector<std::string_view> words(arguments.begin(), arguments.end());
  auto options = tools::parse_options(words);
  if (!options) return stop(options.error());

  tools::DriverSetup setup{options->data_dir,
                           {desktop::default_services(), desktop::default_updater_config("").endpoint}};
  if (options->services_file) {
    auto services = desktop::read_services_file(*options->services_file, std::move(setup.services));
    if (!services) return stop(services.error());
    setup.services = std::move(*services);
  }
  auto payload = payload_of(*options);
  if (!payload) return stop(payload.error());

  const auto logging = log::add_sink(std::make_shared<StderrSink>(), log::Filter::from_env(log::filter_variable));
  // One write for all the messages of a drain, not one per line: a game may print thousands at once.
  std::string printed;
  const auto print_events = [&printed](std::span<const desktop::ChannelMessage> messages) {
    printed.clear();
    for (const auto& message : messages) printed.append("event ").append(message.json).push_back('\n');
    std::fwrite(printed.data(), 1, printed.size(), stdout);
    std::fflush(stdout);
  };
  return print_answer(tools::invoke_once(setup, options->command, std::move(*payload), print_events));
}
