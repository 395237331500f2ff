/*
 * Ends or restarts the process: exit asks the GTK loop to stop and leaves a code to read, while
 * end_process and restart do not return.
 */
#include "desktop/shell/context/app_control.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "core/log/log.hpp"
#include "platform/folders.hpp"
#include "platform/process/process.hpp"

namespace qm::desktop::shell {

namespace {

constexpr std::string_view log_target = "quillmarsh_launcher_lib::shell";

gboolean leave_event_loop(gpointer) {
  // gtk_main_quit needs a running loop, hence the level check.
  if (gtk_main_level() > 0) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

void ShellControl::end_process(int code) {
  // _Exit runs no destructors or exit handlers and may drop buffered output, so the C streams are
  // flushed first.
  std::fflush(nullptr);
  std::_Exit(code);
}

void ShellControl::exit(int code) {
  // Stored before the idle call is queued, so the code is there once the loop ends.
  code_.store(code);
  g_idle_add(leave_event_loop, nullptr);
}

void ShellControl::restart() {
  auto executable = platform::executable_path();
  if (!executable) {
    log::error(log_target, "cannot restart the launcher", {{"error", executable.error().message()}});
  } else if (auto child = platform::start_process(platform::Command{.program = *executable, .args = args_}); !child) {
    log::error(log_target, "cannot restart the launcher", {{"error", child.error().text()}});
  } else {
    child->release();
  }
  end_process(0);
}

}  // namespace qm::desktop::shell
