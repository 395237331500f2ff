/*
 * Opens the shell's real window inside a test process and lets the test's own thread drive it.
 * Asynchronous WebKit work is made to look synchronous: a GLib callback sets a flag on the waiting
 * function's stack, while spin_until turns the default main context until the flag is seen. Calls
 * from the page reach TestBackend, which logs the name and hands the call to a dispatcher or to a
 * worker of the same pool. A window that cannot be built, a load or a script that does not end
 * aborts the whole process with a message on stderr.
 */
#include "tests/shell/window_harness.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tests/shell/test_commands.hpp"

namespace qm::test {

namespace {

namespace shell = desktop::shell;

// Lives on the stack of page() and is filled by on_evaluated, which sets done last.
struct Evaluation {
  bool done = false;
  std::expected<std::string, std::string> result = std::unexpected(std::string("not finished"));
};

void on_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  auto& evaluation = *static_cast<Evaluation*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    evaluation.result = std::unexpected(std::string(error->message));
    g_error_free(error);
  } else {
    // The script already returned JSON text, so this copies a string and does not encode it a
    // second time.
    char* json = jsc_value_to_string(value);
    evaluation.result = std::string(json);
    g_free(json);
    g_object_unref(value);
  }
  evaluation.done = true;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
}

gboolean keep_turning(gpointer) { return G_SOURCE_CONTINUE; }

}  // namespace

bool spin_until(const std::function<bool()>& condition, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // A tick, so that an idle loop still comes back to look at the condition.
  const guint tick = g_timeout_add(20, keep_turning, nullptr);
  while (!condition() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  // The condition is asked once more after the loop, so one that came true during the last turn
  // still counts even if the deadline has passed.
  g_source_remove(tick);
  return condition();
}

void wait_for_load(WebKitWebView* view) {
  bool finished = false;
  // The handler writes to a local, so it has to be disconnected before this function returns.
  const gulong handler = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &finished);
  const bool loaded = spin_until([&] { return finished; });
  g_signal_handler_disconnect(view, handler);
  if (!loaded) {
    std::fputs("the page did not load within 30 s\n", stderr);
    std::abort();
  }
}

shell::AppContext real_context() {
  auto context = shell::build_app_context(shell::embedded_assets(), shell::embedded_window_icon());
  if (!context) {
    std::fprintf(stderr, "no application context: %s\n", context.error().message.c_str());
    std::abort();
  }
  return std::move(*context);
}

TestBackend::TestBackend()
    : events_(std::make_shared<desktop::EventQueue>()),
      pool_(4),
      dispatcher_(desktop::CommandTable(window_test_commands()),
                  desktop::CommandEnv{nullptr, platform::linux_x86_64()}, pool_, events_) {}

void TestBackend::invoke(desktop::Invocation call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call.name);
  }
  const auto* bytes = std::get_if<desktop::BytesPayload>(&call.payload);
  if (call.name != "echo_bytes" || bytes == nullptr) return dispatcher_.invoke(std::move(call));
  // Captures are initialised in the order written: the bytes are copied out of the payload before
  // the call that owns it is moved.
  pool_.submit([bytes = bytes->bytes, call = std::move(call)]() mutable {
    std::string numbers = "[";
    // The bytes 0 and 255 become "[0,255]"; the cast to unsigned keeps values above 127 from
    // printing as negative.
    for (const char c : bytes)
      numbers += fmt::format("{}{}", numbers.size() > 1 ? "," : "", static_cast<unsigned char>(c));
    call.reply(desktop::Ok{numbers + "]"});
  });
}

std::vector<std::string> TestBackend::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

WindowHarness::WindowHarness(const std::filesystem::path& storage)
    : context_(real_context()), backend_(std::make_unique<TestBackend>()) {
  shell::prepare_page_environment();
  shell::HostOptions options{storage / "data", storage / "cache", false};
  // The lambda keeps a plain pointer to the backend, so the host has to go before backend_ does.
  auto host = shell::Host::create(
      context_, [backend = backend_.get()](desktop::Invocation call) { backend->invoke(std::move(call)); },
      backend_->events(), options);
  if (!host) {
    std::fprintf(stderr, "no window: %s\n", host.error().message.c_str());
    std::abort();
  }
  host_ = std::move(*host);
  wait_for_load(host_->view());
}

WindowHarness::~WindowHarness() {
  host_.reset();
  // Lets WebKit finish with the view before the next window of the same test starts.
  spin_until([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(5));
}

std::string WindowHarness::page(std::string_view body, const std::function<void()>& meanwhile) {
  Evaluation evaluation;
  // Written by the page itself, as WebKit loses the key order of values it hands over.
  const std::string script =
      fmt::format("const result = await (async () => {{ {} }})(); return JSON.stringify(result) ?? 'undefined';", body);
  // WebKit keeps the address of the local evaluation until the callback runs. That is why a
  // timeout aborts: after a return, a late callback would write to a dead stack frame.
  webkit_web_view_call_async_javascript_function(host_->view(), script.c_str(), static_cast<gssize>(script.size()),
                                                 nullptr, nullptr, nullptr, nullptr, on_evaluated, &evaluation);
  if (meanwhile) meanwhile();
  if (!spin_until([&] { return evaluation.done; })) {
    std::fputs("the page's script did not finish within 30 s\n", stderr);
    std::abort();
  }
  return evaluation.result.value_or("threw: " + evaluation.result.error());
}

}  // namespace qm::test
