#pragma once
// Window "main" with the real application context and a test backend, driven from the test's
// thread: the GTK loop turns only while a test waits for something.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/dispatcher/dispatcher.hpp"
#include "desktop/shell/context/app_context.hpp"
#include "desktop/shell/webview.hpp"

namespace qm::test {

// Turns the GTK loop until the condition holds or the bound passes; whether it holds.
bool spin_until(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(30));

// The test commands and app_info, behind a real dispatcher; a bytes call of "echo_bytes" is
// answered from a worker with the bytes as a JSON array of numbers.
class TestBackend {
 public:
  TestBackend();
  void invoke(desktop::Invocation call);
  // The names of every call that reached the backend, in order.
  std::vector<std::string> calls() const;
  std::shared_ptr<desktop::EventQueue> events() const { return events_; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::shared_ptr<desktop::EventQueue> events_;
  desktop::TaskPool pool_;
  desktop::Dispatcher dispatcher_;
};

class WindowHarness {
 public:
  // The page's storage goes to the folder; the entry page has finished loading on return.
  explicit WindowHarness(const std::filesystem::path& storage);
  ~WindowHarness();

  // Runs the body of an async function in the page and waits for it: the JSON of its result, or
  // "threw: " and the text of what it threw. `meanwhile` runs on the test's thread once the script
  // has been started, for what the script waits on (a dialog to answer).
  std::string page(std::string_view body, const std::function<void()>& meanwhile = {});

  desktop::shell::Host& host() { return *host_; }
  const desktop::shell::AppContext& context() const { return context_; }
  TestBackend& backend() { return *backend_; }

 private:
  desktop::shell::AppContext context_;
  std::unique_ptr<TestBackend> backend_;
  std::unique_ptr<desktop::shell::Host> host_;
};

// The application context the executable builds.
desktop::shell::AppContext real_context();

// Waits for the view's next load to finish.
void wait_for_load(WebKitWebView* view);

}  // namespace qm::test
