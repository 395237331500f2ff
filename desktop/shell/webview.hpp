#pragma once
// The Linux host of the UI: window "main" (GTK 3) with one WebKitGTK view that loads the embedded
// page from the application's own scheme and talks to the backend through the bridge.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/dispatcher/channel.hpp"
#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/shell/context/app_context.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace qm::desktop::shell {

// Hands one call of the page to the backend; its reply may come from any thread.
using Invoker = std::function<void(Invocation)>;

struct HostOptions {
  // WebKit's storage (localStorage among it); none: an ephemeral store, nothing kept.
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> cache_dir;
  // Lets WebKitWebDriver drive the window; honoured only by builds with QM_TEST_BUILD.
  bool automation = false;
};

// Where WebKit keeps the page's storage: <roaming>/<identifier> and <local>/<identifier>.
HostOptions default_host_options(std::string_view identifier);

struct ShellError {
  std::string message;
};

// Sets the pace of the page process's script collector in this process's environment, which the
// page's process inherits. Changing the environment races with any thread reading it, so whoever
// makes a Host calls this first, before it starts a thread.
void prepare_page_environment();

class Host {
 public:
  // Opens window "main" and starts loading the entry page; fails when GTK has no display. The
  // events are the queue that the backend's channels send into.
  static std::expected<std::unique_ptr<Host>, ShellError> create(const AppContext& context, Invoker invoker,
                                                                 std::shared_ptr<EventQueue> events,
                                                                 HostOptions options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The window's event loop, until the window is closed.
  void run();

  bool is_open() const;
  // Null once the window is closed.
  GtkWindow* window() const;
  WebKitWebView* view() const;

  struct Impl;

 private:
  explicit Host(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::desktop::shell
