// Calls in flight and the outbox that answers them on the window's thread, after the channel
// messages their commands queued first; answers, messages and the page's end of a batch wake it,
// so nothing polls.
#include "desktop/shell/host_impl.hpp"

#include <memory>

namespace qm::desktop::shell {

namespace {

void flush_outbox(Host::Impl& host);

// What a delivery's end needs: the host, unless the outbox has stopped since.
struct DeliveryEnd {
  Host::Impl* host;
  GCancellable* stopped;  // referenced
};

void on_delivered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<DeliveryEnd> end(static_cast<DeliveryEnd*>(data));
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  // A page that failed the batch (one that left, or has no bridge) is done with it all the same.
  if (error != nullptr) g_error_free(error);
  if (!g_cancellable_is_cancelled(end->stopped)) {
    // The next batch goes at once: the page waits for it.
    end->host->outgoing.delivered();
    flush_outbox(*end->host);
  }
  g_object_unref(end->stopped);
}

void flush_outbox(Host::Impl& host) {
  host.outgoing.flush(
      *host.replies, *host.events,
      [&host](DeliveryBatch& batch) {
        if (host.view == nullptr) return false;
        // The batch goes as the function's argument, a string the page parses as JSON: no script
        // text is made of it. The string argument must be UTF-8, and the batch's text is ASCII (a
        // malformed byte went as U+FFFD): the variant takes it as it is, without a copy or a check.
        auto* text = new std::string(std::move(batch.text));
        GBytes* bytes = g_bytes_new_with_free_func(text->c_str(), text->size() + 1,
                                                   [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert_value(&arguments, "batch", g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE));
        g_bytes_unref(bytes);
        webkit_web_view_call_async_javascript_function(
            host.view, delivery_call.data(), static_cast<gssize>(delivery_call.size()),
            g_variant_dict_end(&arguments), nullptr, nullptr, host.stopped, on_delivered,
            new DeliveryEnd{&host, G_CANCELLABLE(g_object_ref(host.stopped))});
        return true;
      },
      [&host](CallId call, const Answer& answer) {
        auto found = host.pending.find(call);
        if (found == host.pending.end()) return;
        auto reply = std::move(found->second);
        host.pending.erase(found);
        reply.send(answer);
      });
}

struct OutboxSource {
  GSource source;
  Host::Impl* host;
};

gboolean dispatch_outbox(GSource* source, GSourceFunc, gpointer) {
  g_source_set_ready_time(source, -1);
  auto& host = *reinterpret_cast<OutboxSource*>(source)->host;
  flush_outbox(host);
  return G_SOURCE_CONTINUE;
}

// GLib takes the table by a mutable pointer but never writes it.
GSourceFuncs outbox_funcs = {nullptr, nullptr, dispatch_outbox, nullptr, nullptr, nullptr};

}  // namespace

PendingReply::~PendingReply() {
  std::visit(
      [](auto& to) {
        using To = std::decay_t<decltype(to)>;
        if constexpr (std::is_same_v<To, ScriptReply>) {
          if (to.reply != nullptr) webkit_script_message_reply_unref(to.reply);
          if (to.js != nullptr) g_object_unref(to.js);
        } else if (to.request != nullptr) {
          fail_request(to.request, G_IO_ERROR_CANCELLED, "the window has gone");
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
          JSCValue* value = jsc_value_new_string(to.js, text.c_str());
          webkit_script_message_reply_return_value(to.reply, value);
          g_object_unref(value);
          webkit_script_message_reply_unref(std::exchange(to.reply, nullptr));
        } else {
          if (to.request == nullptr) return;
          respond(to.request, text, "application/json", std::nullopt);
          g_object_unref(std::exchange(to.request, nullptr));
        }
      },
      to_);
}

void invoke_backend(Host::Impl& host, std::string name, Payload payload, PendingReply reply) {
  const CallId call = ++host.last_call;
  host.pending.emplace(call, std::move(reply));
  host.invoker(Invocation{std::move(name), std::move(payload),
                          [replies = host.replies, call](Answer answer) { replies->put(call, std::move(answer)); }});
}

void start_outbox(Host::Impl& host) {
  host.stopped = g_cancellable_new();
  host.outbox = g_source_new(&outbox_funcs, sizeof(OutboxSource));
  reinterpret_cast<OutboxSource*>(host.outbox)->host = &host;
  // Whatever was queued before the window opened goes out at the loop's first turn.
  g_source_set_ready_time(host.outbox, 0);
  g_source_attach(host.outbox, nullptr);
  // Both wakes may come from any worker; GLib's ready time is safe to set from any thread.
  const auto wake = [source = host.outbox] { g_source_set_ready_time(source, 0); };
  host.replies = std::make_shared<ReplyBox>(wake);
  host.events->set_wake(wake);
}

void stop_outbox(Host::Impl& host) {
  if (host.replies) host.replies->close();
  if (host.events) host.events->set_wake(nullptr);
  if (host.outbox != nullptr) {
    g_source_destroy(host.outbox);
    g_source_unref(std::exchange(host.outbox, nullptr));
  }
  if (host.stopped != nullptr) {
    g_cancellable_cancel(host.stopped);
    g_object_unref(std::exchange(host.stopped, nullptr));
  }
}

}  // namespace qm::desktop::shell
