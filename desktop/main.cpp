// The launcher's executable: logging, the update leftovers, the backend's state and commands, the
// application context built on a thread of its own, then window "main" and its event loop.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/log.hpp"
#include "desktop/commands/table.hpp"
#include "desktop/commands/app/update.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/services_file.hpp"
#include "desktop/shell/context/app_context.hpp"
#include "desktop/shell/context/app_control.hpp"
#include "desktop/shell/webview.hpp"
#include "desktop/startup.hpp"
#include "desktop/state/state.hpp"
#include "platform/folders.hpp"
#include "platform/system.hpp"
#include "platform/thread.hpp"

namespace {

namespace desktop = qm::desktop;
namespace shell = qm::desktop::shell;

constexpr std::string_view log_target = "quillmarsh_launcher_lib";
// 8 * 1024 * 1024 is 8388608 bytes; the failure text in build_context names the same size and has
// to change with it.
constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

// An unrecoverable stop of start-up.
[[noreturn]] void fatal(std::string_view text) {
  // _Exit does not promise to flush streams, so buffered output is written out first.
  std::fflush(stdout);
  // A string_view need not end in a null character, so its length is passed along with the
  // pointer.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::_Exit(101);
}

void clear_update_leftovers() {
  auto executable = qm::platform::executable_path();
  // Without a known executable path the clean-up is skipped and start-up goes on; only a failure
  // to start the clean-up is fatal.
  if (!executable) return;
  if (auto started = desktop::start_update_cleanup(*executable); !started)
    fatal(fmt::format("failed to start the update clean-up thread: {}", started.error()));
}

shell::AppContext build_context() {
  // The outer optional lets the result start out empty, and the expected inside it carries the
  // context or the error. The thread writes to this local by reference, so it must have finished
  // before the value is read below.
  std::optional<std::expected<shell::AppContext, shell::ContextError>> built;
  const bool ran = qm::platform::run_with_stack(context_stack_bytes, [&built] {
    built = shell::build_app_context(shell::embedded_assets(), shell::embedded_window_icon());
  });
  if (!ran) fatal("unable to create thread with 8MiB stack");
  if (!*built)
    fatal(fmt::format("the generated application context failed during its creation: {}", built->error().message));
  return std::move(**built);
}

desktop::CommandTable command_table(const std::shared_ptr<desktop::AppState>& state, const shell::AppContext& context,
                                    std::shared_ptr<desktop::AppControl> control,
                                    const std::optional<std::string>& update_endpoint) {
  auto update_setup = desktop::default_self_update_setup(context.version, std::move(control));
  // Replaces only the endpoint; the rest of the default update setup stays as it is.
  if (update_endpoint) update_setup.updater.endpoint = *update_endpoint;
  return desktop::build_command_table(state, context.version,
                                      std::make_shared<const desktop::SelfUpdateSetup>(std::move(update_setup)));
}

shell::HostOptions host_options(const shell::AppContext& context, const std::vector<std::string>& args) {
  auto options = shell::default_host_options(context.identifier);
#ifdef QM_TEST_BUILD
  options.automation = std::ranges::find(args, "--automation") != args.end();
#else
  (void)args;
#endif
  return options;
}

// A test build may point every service at other addresses (loopback fakes) with --services FILE;
// a shipped build always talks to the build's own addresses.
std::optional<desktop::ServiceOverrides> service_overrides(const std::vector<std::string>& args) {
#ifdef QM_TEST_BUILD
  const auto flag = std::ranges::find(args, "--services");
  if (flag == args.end()) return std::nullopt;
  // The flag as the last argument has no file after it, and stopping here avoids dereferencing the
  // end iterator below.
  if (std::next(flag) == args.end()) fatal("--services needs a file");
  // The defaults go in as the base, so a service the file does not name keeps its usual address.
  auto read = desktop::read_services_file(*std::next(flag),
                                          {desktop::default_services(), desktop::default_updater_config("").endpoint});
  if (!read) fatal(read.error());
  return std::move(*read);
#else
  (void)args;
  // With no overrides, main leaves the default services and the default update endpoint in place.
  return std::nullopt;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  shell::prepare_page_environment();
  // Skips the program name, so the flag searches and the shell control see only real arguments.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Installed ahead of the remaining start-up steps so that they can log.
  if (!qm::log::install_stdout(qm::log::Filter::from_env(qm::log::filter_variable), qm::log::colour_from_env()))
    fatal("Unable to install global subscriber");
  clear_update_leftovers();

  const auto overrides = service_overrides(args);
  desktop::StateOptions state_options;
  if (overrides) state_options.services = overrides->services;
  auto state = desktop::AppState::create(std::move(state_options));
  const auto context = build_context();
  // Shared by the update command, through the command table, and by main, which reads the exit
  // code from it after the event loop.
  auto control = std::make_shared<shell::ShellControl>(args);
  // Declared before the dispatcher, which keeps a plain reference to it and so must be destroyed
  // first.
  desktop::TaskPool pool(desktop::TaskPool::default_workers());
  auto events = std::make_shared<desktop::EventQueue>();
  desktop::Dispatcher dispatcher(command_table(state, context, control,
                                               overrides ? std::optional(overrides->update_endpoint) : std::nullopt),
                                 desktop::CommandEnv{state, qm::platform::current_platform()}, pool, events);

  // The callback holds the dispatcher by reference, so the dispatcher has to outlive the host. The
  // event queue is the same one the commands send to, which is how their messages reach the page.
  auto host = shell::Host::create(
      context, [&dispatcher](desktop::Invocation call) { dispatcher.invoke(std::move(call)); }, events,
      host_options(context, args));
  if (!host) {
    qm::log::error(log_target, "failed to start Quillmarsh", {{"error", host.error().message}});
    std::fflush(nullptr);
    // An ordinary return runs the destructors, so the pool finishes its queued tasks and joins its
    // workers before the process ends.
    return 1;
  }
  (*host)->run();
  // Commands still running (a game, a download) end with the process, as the window has closed.
  std::fflush(nullptr);
  // quick_exit skips the destructors of main's locals. An ordinary return would make the pool's
  // destructor wait for each running command, so a long download would keep the process alive
  // after the window closed.
  std::quick_exit(control->exit_code());
}
