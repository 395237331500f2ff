// Calls of the page through the message handler: commands for the backend and window operations.
#include <string>

#include "desktop/shell/host_impl.hpp"

namespace qm::desktop::shell {

namespace {

constexpr std::string_view bridge_window = "main";

// The reply is kept with the message's script context, in which its answer is made.
PendingReply reply_to(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Both references outlive the signal handler, since a backend's answer may come later;
  // PendingReply gives them back.
  return PendingReply(
      ScriptReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))});
}

void reply_now(JSCValue* message, WebKitScriptMessageReply* reply, const Answer& answer) {
  reply_to(message, reply).send(answer);
}

// Three tests come before the window is touched: the name must have a permission, the window's
// grant must allow it, and the shell must be able to perform it. The first and last failures read
// the same to the page.
Answer window_operation(const Host::Impl& host, std::string_view name) {
  const auto permission = window_permission(name);
  if (!permission) return unknown_window_operation(name);
  const auto& label = host.context.main_window.label;
  const auto* grant = host.context.grant_of(label);
  if (grant == nullptr || !grant->allows(*permission)) return window_operation_refused(name, label);
  const auto operation = performable_operation(name);
  if (!operation) return unknown_window_operation(name);
  perform_window_operation(host.window, *operation);
  // The result is JSON text, so the page gets {"ok":null}.
  return Ok{"null"};
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto& host = *static_cast<Host::Impl*>(data);
  // Tested on each message, before it is read, because the view may show another page by now.
  if (!caller_allowed(host)) {
    reply_now(message, reply, caller_refused());
    return TRUE;
  }
  char* text = jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr;
  auto call = read_bridge_call(text != nullptr ? text : "", host.secret);
  g_free(text);
  if (!call) {
    reply_now(message, reply, call.error());
  } else if (call->kind == CallKind::window) {
    reply_now(message, reply, window_operation(host, call->name));
  } else {
    // The one branch that does not answer before returning: the reply waits among the host's
    // pending calls until the outbox sends it.
    invoke_backend(host, std::move(call->name), JsonPayload{std::move(call->args)}, reply_to(message, reply));
  }
  return TRUE;
}

}  // namespace

bool caller_allowed(const Host::Impl& host) {
  if (host.view == nullptr || host.context.main_window.label != bridge_window) return false;
  // Null while the view has loaded nothing, which counts as no allowed caller.
  const char* uri = webkit_web_view_get_uri(host.view);
  return uri != nullptr && is_app_origin(uri);
}

void connect_message_handler(Host::Impl& host) {
  const std::string handler(message_handler);
  const std::string signal = "script-message-with-reply-received::" + handler;
  // Connected before the handler is registered, so no message can arrive unheard; the signal's
  // detail limits it to this handler's name.
  g_signal_connect(host.content, signal.c_str(), G_CALLBACK(on_script_message), &host);
  webkit_user_content_manager_register_script_message_handler_with_reply(host.content, handler.c_str(), nullptr);

  const std::string script = bridge_script_with(host.secret);
  // Top frame only, so frames inside the page do not get the script that carries the secret; at
  // document start, so the bridge exists before the page's own scripts run.
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(host.content, bridge);
  webkit_user_script_unref(bridge);
}

}  // namespace qm::desktop::shell
