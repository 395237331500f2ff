// What the page sends the host: calls through the message handler, GETs of the embedded files and
// POSTs of raw bytes on the application's scheme; and the outbox that answers them in order.
#include <fmt/format.h>

#include <string>

#include "core/log/log.hpp"
#include "desktop/shell/host_impl.hpp"

namespace qm::desktop::shell {

namespace {

constexpr std::string_view bridge_window = "main";
// Microseconds, as GLib's ready times are: 10 ms.
constexpr gint64 poll_interval_us = 10'000;  // channel messages have no wake of their own

// Hands the text to a stream without copying its bytes. The string lives on the heap until the
// last reference to the GBytes goes, when the callback deletes it. The stream keeps its own
// reference, so ours is dropped at once.
GInputStream* stream_of(std::string text) {
  auto* held = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

void finish(WebKitURISchemeRequest* request, std::string body, std::string_view mime,
            const std::optional<std::string>& security_policy) {
  // Read before the text is moved into the stream.
  const auto size = static_cast<gint64>(body.size());
  GInputStream* stream = stream_of(std::move(body));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  const std::string type(mime);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The page's fetch sees only these headers, so the type is among them too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (security_policy) soup_message_headers_append(headers, "Content-Security-Policy", security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request holds what it needs of the response and stream, so only our references go. The
  // request itself stays with the caller.
  g_object_unref(response);
  g_object_unref(stream);
}

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Takes its own references to the reply and the script context, both only lent by the signal,
// because PendingReply releases what it holds when it ends.
void reply_now(JSCValue* message, WebKitScriptMessageReply* reply, const Answer& answer) {
  PendingReply(ScriptReply{webkit_script_message_reply_ref(reply),
                           JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))})
      .send(answer);
}

// Needs a living view, the window label "main" and a page on the application's origin. A view that
// has loaded nothing yet may have no address, which counts as refused.
bool caller_allowed(const Host::Impl& host) {
  if (host.view == nullptr || host.context.main_window.label != bridge_window) return false;
  const char* uri = webkit_web_view_get_uri(host.view);
  return uri != nullptr && is_app_origin(uri);
}

void poll_while_pending(Host::Impl& host) {
  if (host.pending.empty()) return;
  // A ready time of -1 means nothing is scheduled. An earlier time, such as the 0 set by an
  // answer's wake, is left alone so that it is not put off.
  if (g_source_get_ready_time(host.outbox) == -1)
    g_source_set_ready_time(host.outbox, g_get_monotonic_time() + poll_interval_us);
}

void invoke(Host::Impl& host, std::string name, Payload payload, PendingReply reply) {
  const CallId call = ++host.last_call;
  // Entered before the invoker runs, so the answer finds its reply however soon it comes.
  host.pending.emplace(call, std::move(reply));
  poll_while_pending(host);
  host.invoker(Invocation{std::move(name), std::move(payload),
                          [replies = host.replies, call](Answer answer) { replies->put(call, std::move(answer)); }});
}

// An unknown name is told apart from a known one that is not granted: "set_size" is refused unless
// the grant lists it, while "fly" is unknown. The operation runs only after the catalogue, the
// grant and the performable table have all agreed.
Answer window_operation(const Host::Impl& host, std::string_view name) {
  const auto permission = window_permission(name);
  if (!permission) return unknown_window_operation(name);
  const auto& label = host.context.main_window.label;
  const auto* grant = host.context.grant_of(label);
  if (grant == nullptr || !grant->allows(*permission)) return window_operation_refused(name, label);
  const auto operation = performable_operation(name);
  if (!operation) return unknown_window_operation(name);
  perform_window_operation(host.window, *operation);
  // The operation has no result, so the page gets {"ok":null}.
  return Ok{"null"};
}

// Refusals, malformed messages and window operations are answered before this returns; a command
// keeps the reply and is answered from the outbox. TRUE tells WebKit in each case that the message
// is handled.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto& host = *static_cast<Host::Impl*>(data);
  if (!caller_allowed(host)) {
    reply_now(message, reply, caller_refused());
    return TRUE;
  }
  // Anything but a string is read as empty text, which then comes back as a malformed message.
  char* text = jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr;
  auto call = read_page_call(text != nullptr ? text : "");
  // The call owns copies of its texts, so the C string can go; g_free accepts null.
  g_free(text);
  if (!call) {
    reply_now(message, reply, call.error());
  } else if (call->kind == CallKind::window) {
    reply_now(message, reply, window_operation(host, call->name));
  } else {
    invoke(host, std::move(call->name), JsonPayload{std::move(call->args)},
           PendingReply(ScriptReply{webkit_script_message_reply_ref(reply),
                                    JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))}));
  }
  return TRUE;
}

// Gathers the body in pieces of up to 64 KiB; a request without one gives an empty string. The
// stream is handed over with ownership, so it is released here.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string bytes;
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (body == nullptr) return bytes;
  char buffer[64 * 1024];
  gssize got = 0;
  while ((got = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  g_object_unref(body);
  return bytes;
}

void bytes_call(Host::Impl& host, WebKitURISchemeRequest* request, std::string_view path) {
  // The scheme is registered on the whole web context, so the request must also come from this
  // host's own view. The refusal goes out as an ordinary JSON answer, which the page reads like
  // any other.
  if (webkit_uri_scheme_request_get_web_view(request) != host.view || !caller_allowed(host)) {
    finish(request, answer_text(caller_refused()), "application/json", std::nullopt);
    return;
  }
  // Copied because the C function needs a terminated string. "/__invoke/read%5Ffile" names the
  // command "read_file"; a broken escape such as "%zz" gives null.
  const std::string escaped(path.substr(bytes_call_path.size()));
  char* name = g_uri_unescape_string(escaped.c_str(), nullptr);
  if (name == nullptr) {
    finish(request, answer_text(Refusal{"malformed bridge message: the command name is not percent-encoded text"}),
           "application/json", std::nullopt);
    return;
  }
  std::string command = name;
  g_free(name);
  invoke(host, std::move(command), BytesPayload{read_body(request)},
         PendingReply(BytesReply{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))}));
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& host = *static_cast<Host::Impl*>(data);
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  const std::string_view method = webkit_uri_scheme_request_get_http_method(request);
  // The POST prefix is tested first, since every other method but GET is turned away below.
  if (method == "POST" && path.starts_with(bytes_call_path)) return bytes_call(host, request, path);
  if (method != "GET") return fail(request, G_IO_ERROR_NOT_SUPPORTED, fmt::format("{} is not served", method));
  auto served = serve_asset(host.context.assets, host.context.content_security_policy, path);
  // Paths that match no file get the entry page, so this means that page is missing or the chosen
  // file did not decompress.
  if (!served) {
    log::error(host_log_target, "page file not served", {{"path", path}, {"error", served.error().message}});
    return fail(request, G_IO_ERROR_NOT_FOUND, served.error().message);
  }
  finish(request, std::move(served->body), served->mime, served->content_security_policy);
}

void flush_outbox(Host::Impl& host) {
  flush(
      *host.replies, *host.events,
      [&host](std::span<const ChannelMessage> messages) {
        // Without a view the messages are dropped, while answers still go to their pending
        // replies.
        if (host.view == nullptr) return;
        const auto script = delivery_script(messages);
        // The length is passed along, and no callback waits for the script's result.
        webkit_web_view_evaluate_javascript(host.view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
      },
      [&host](CallId call, const Answer& answer) {
        auto found = host.pending.find(call);
        // An answer whose call is no longer pending is ignored.
        if (found == host.pending.end()) return;
        auto reply = std::move(found->second);
        // The entry is gone before the reply is sent, so no call is answered twice from the map.
        host.pending.erase(found);
        reply.send(answer);
      });
}

// GLib allocates this block by size and treats its start as the GSource, so source must stay the
// first member. No constructor runs, so the members must be plain data.
struct OutboxSource {
  GSource source;
  Host::Impl* host;
};

gboolean dispatch_outbox(GSource* source, GSourceFunc, gpointer) {
  // Cleared before the flush, not after it: an answer arriving meanwhile sets the time to 0 again,
  // and a later reset would wipe that wake out.
  g_source_set_ready_time(source, -1);
  auto& host = *reinterpret_cast<OutboxSource*>(source)->host;
  flush_outbox(host);
  poll_while_pending(host);
  // Keeps the source attached for the next wake.
  return G_SOURCE_CONTINUE;
}

// GLib takes the table by a mutable pointer but never writes it.
GSourceFuncs outbox_funcs = {nullptr, nullptr, dispatch_outbox, nullptr, nullptr, nullptr};

}  // namespace

// Covers replies that were never sent. A script reply is just released, while a raw-bytes request
// is finished with an error so that the page's fetch does not hang. send() nulls what it has used,
// so nothing is finished or released twice.
PendingReply::~PendingReply() {
  std::visit(
      [](auto& to) {
        using To = std::decay_t<decltype(to)>;
        if constexpr (std::is_same_v<To, ScriptReply>) {
          if (to.reply != nullptr) webkit_script_message_reply_unref(to.reply);
          if (to.js != nullptr) g_object_unref(to.js);
        } else if (to.request != nullptr) {
          fail(to.request, G_IO_ERROR_CANCELLED, "the window has gone");
          g_object_unref(to.request);
        }
      },
      to_);
}

void PendingReply::send(const Answer& answer) {
  const auto text = answer_text(answer);
  std::visit(
      [&text](auto& to) {
        using To = std::decay_t<decltype(to)>;
        if constexpr (std::is_same_v<To, ScriptReply>) {
          if (to.reply == nullptr) return;
          // The page gets the answer as a string of JSON text, not as an object.
          JSCValue* value = jsc_value_new_string(to.js, text.c_str());
          webkit_script_message_reply_return_value(to.reply, value);
          g_object_unref(value);
          // Cleared as it is released, so a second send returns early; the script context stays
          // until the destructor.
          webkit_script_message_reply_unref(std::exchange(to.reply, nullptr));
        } else {
          if (to.request == nullptr) return;
          finish(to.request, text, "application/json", std::nullopt);
          g_object_unref(std::exchange(to.request, nullptr));
        }
      },
      to_);
}

// Registers the scheme, the message handler and the bridge script, all of which have to be there
// before the page loads. The host goes along as a bare pointer, so it must outlive these
// callbacks.
void connect_page_calls(Host::Impl& host) {
  const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(host.web, scheme.c_str(), on_scheme_request, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(host.web);
  // Pages on the scheme then count as a secure context, and the next call lets it take part in
  // cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  const std::string handler(message_handler);
  // The detail after "::" limits the signal to this handler's messages. It is connected before the
  // handler is registered, so no message arrives without a listener.
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(host.content, signal.c_str(), G_CALLBACK(on_script_message), &host);
  webkit_user_content_manager_register_script_message_handler_with_reply(host.content, handler.c_str(), nullptr);

  const std::string script(bridge_script());
  // Injected at document start, so the bridge exists before the page's own scripts run, and only
  // in the top frame.
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(host.content, bridge);
  webkit_user_script_unref(bridge);
}

// Must run before the first call, since invoke uses both the source and the box. The source comes
// first because the box's wake captures it.
void start_outbox(Host::Impl& host) {
  host.outbox = g_source_new(&outbox_funcs, sizeof(OutboxSource));
  reinterpret_cast<OutboxSource*>(host.outbox)->host = &host;
  g_source_set_ready_time(host.outbox, -1);
  // A null context means the default main loop, so dispatch runs on the thread that runs it.
  g_source_attach(host.outbox, nullptr);
  // Setting the ready time is allowed from any thread and makes the source due at once. The wake
  // holds a bare pointer, so the box must be closed before the source is freed; after close() no
  // put wakes it.
  host.replies = std::make_shared<ReplyBox>([source = host.outbox] { g_source_set_ready_time(source, 0); });
}

}  // namespace qm::desktop::shell
