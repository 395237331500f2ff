#pragma once
// The host's GTK and WebKit objects and its calls in flight, shared by its source files.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "desktop/shell/page/bridge.hpp"
#include "desktop/shell/webview.hpp"

namespace qm::desktop::shell {

inline constexpr std::string_view host_log_target = "quillmarsh_launcher_lib::shell";

// A call of the page through the message handler, answered through its reply.
struct ScriptReply {
  WebKitScriptMessageReply* reply = nullptr;  // referenced
  JSCContext* js = nullptr;                   // referenced, for the answer's value
};
// A raw-bytes call, answered as the body of its POST.
struct BytesReply {
  WebKitURISchemeRequest* request = nullptr;  // referenced
};

class PendingReply {
 public:
  explicit PendingReply(std::variant<ScriptReply, BytesReply> to) : to_(to) {}
  PendingReply(PendingReply&& other) noexcept : to_(std::exchange(other.to_, ScriptReply{})) {}
  PendingReply& operator=(PendingReply&&) = delete;
  ~PendingReply();

  void send(const Answer& answer);

 private:
  std::variant<ScriptReply, BytesReply> to_;
};

struct Host::Impl {
  AppContext context;
  Invoker invoker;
  std::shared_ptr<EventQueue> events;
  std::shared_ptr<ReplyBox> replies;
  std::string secret;  // every call of the bridge carries it; never logged

  GtkWindow* window = nullptr;  // both null once the window is closed
  WebKitWebView* view = nullptr;
  WebKitWebContext* web = nullptr;
  WebKitUserContentManager* content = nullptr;
  GSource* outbox = nullptr;  // flushes answers and channel messages on the window's thread
  Outgoing outgoing;
  GCancellable* stopped = nullptr;  // cancelled when the outbox stops, so no late delivery end reaches it

  std::unordered_map<CallId, PendingReply> pending;
  CallId last_call = 0;

  ~Impl();
};

// scheme.cpp
void register_app_scheme(Host::Impl& host);
void respond(WebKitURISchemeRequest* request, std::string body, std::string_view mime,
             const std::optional<std::string>& security_policy);
void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message);

// messages.cpp: the bridge script and its message handler.
void connect_message_handler(Host::Impl& host);
// Window "main", showing a page of the application's own origin.
bool caller_allowed(const Host::Impl& host);

// outbox.cpp
void start_outbox(Host::Impl& host);
// Neither answers nor messages wake the window after this.
void stop_outbox(Host::Impl& host);
// The answer reaches the reply through the outbox, after the call's channel messages.
void invoke_backend(Host::Impl& host, std::string name, Payload payload, PendingReply reply);

// webview.cpp: when the page's process releases memory of its own accord; the caller frees them.
WebKitMemoryPressureSettings* page_memory_pressure();

// How often the page's script engine collects its garbage, as the environment entries it reads.
struct EngineSetting {
  const char* name;
  const char* value;
};
std::span<const EngineSetting> page_engine_settings();

// window_ops.cpp
void perform_window_operation(GtkWindow* window, WindowOperation operation);

// dialogs.cpp: the page's alert and confirm as dialogs of the window.
void connect_script_dialogs(Host::Impl& host);

}  // namespace qm::desktop::shell
